#include <algorithm>
#include <climits>
#include <chrono>
#include <thread>

#include "engine/model.h"
#include "engine/run_log_spools.h"
#include "platform/file_system.h"
#include "platform/spool_file.h"
#include "store/catalogue_path.h"
#include "store/private_data.h"
#include "utility/control_escape.h"

namespace engine {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string Model::RunLogPath(const LOG_t& log) {
    return store::runLogFolder() + utility_.u64ToText(static_cast<std::uint64_t>(log.DATE)) + ".log";
}

bool Model::DateInUse(std::int64_t date, const LOG_t* except) {
    for (const auto& job : jobs_) {
        for (const auto& log : job->Logs)
            if (log.get() != except && log->DATE == date) return true;
        // A run that is waiting for a busy catalogue to take its row holds its date already.
        const LOG_t* current = job->CurrentLog.get();
        if (current && current != except && current->DATE != 0 && current->DATE == date) return true;
    }
    LOG_t probe;
    probe.DATE = date;
    return utility_.pathExists(RunLogPath(probe));
}

std::string Model::RunLogHead(const JOB_t& job, const std::string& name) {
    const LOG_t& log = *job.CurrentLog;
    std::string m = "\n[Job]\n" + name + "\n" + "\n[Time]\n";
    m += "Started:\t" + utility_.formatTime(log.Started, utility::kListTimeFormat) + "\n";
    m += "Finished:\t" + utility_.formatTime(log.Finished, utility::kListTimeFormat) + "\n";
    m += "Elapsed:\t" + utility_.elapsedText(log.Started, log.Finished) + "\n";
    m += "\n[Summary]\n";
    m += "Files:\t" + utility_.groupDigits(utility_.u64ToText(log.Files)) + "\n";
    m += "Copied:\t" + utility_.groupDigits(utility_.u64ToText(log.Copied)) + "\n";
    m += "Bytes:\t" + utility_.groupDigits(utility_.u64ToText(log.Bytes)) + "  ~  " + utility_.sizeText(log.Bytes) + "\n";
    return m;
}

namespace {

// A section: its title, what was set aside on disk, then what is still in memory.
void writeSection(platform::NewFileWriter& file, const char* title, const platform::SpoolFile* spool,
                  const std::string& rest) {
    file.write(title);
    if (spool) file.write(*spool);
    file.write(rest);
}

}  // namespace

void Model::PrepareRunLogFolder() {
    // A log folder removed meanwhile comes back as private as it was made at start.
    if (!utility_.directoryExists(store::runLogFolder())) {
        utility_.createFolderPath(store::strandkeepDataFolder(), false);
        platform::makeFolder(store::runLogFolder(), store::kPrivateFolderMode);
    }
}

bool Model::WriteRunLog(JOB_t& job, const RunLogSpools* spools) {
    bool written = false, stored = false;
    LOG_t& log = *job.CurrentLog;
    std::string name;
    {
        Guard g(lock_);
        name = utility::escapeControls(job.NAME);
        // The date names the log file: a run whose date another run already has moves on to
        // the next free second, so no run log ever replaces another.
        // Checked: an id from a crafted catalogue must not overflow the sum.
        if (__builtin_add_overflow(log.Started, job.AID, &log.DATE) || log.DATE > INT64_MAX / 2) log.DATE = log.Started;
        while (DateInUse(log.DATE, &log)) ++log.DATE;
    }
    // The job is STOPPING: nobody else touches its current log, so it is written without the
    // lock (the windows and the other runs go on meanwhile), piece by piece: the sections a
    // long run set aside on disk are copied over in slices, never gathered in memory.
    const std::string head = RunLogHead(job, name);
    std::string path = RunLogPath(log);
    PrepareRunLogFolder();
    // Another process may have taken the name meanwhile; the file is created only if new.
    // A file that cannot be written (disk full) is not left behind, half or empty.
    for (int attempt = 0; attempt < 100; ++attempt) {
        platform::NewFileWriter file;
        const platform::NewFileResult result = file.create(path, store::kPrivateFileMode);
        if (result == platform::NewFileResult::Written) {
            file.write(head);
            writeSection(file, "\n[Anomaly]\n", spools ? &spools->Anomaly : nullptr, log.AnomalyText);
            writeSection(file, "\n[File Copy]\n", spools ? &spools->Copy : nullptr, log.CopyText);
            writeSection(file, "\n[File Sync]\n", spools ? &spools->Sync : nullptr, log.SyncText);
            written = file.finish();
            break;
        }
        if (result != platform::NewFileResult::NameTaken) break;
        {
            Guard g(lock_);
            ++log.DATE;
            while (DateInUse(log.DATE, &log)) ++log.DATE;
        }
        path = RunLogPath(log);
    }

    JobNotice notice;
    {
        std::unique_lock<std::recursive_mutex> g(lock_);
        // A run whose log could not be written is not reported as clean.
        if (!written) log.STATUS_LEVEL = 2;

        // A busy catalogue is waited for as Exec waits, but never with the lock held.
        for (int attempt = 1;; ++attempt) {
            stored = store_.InsertLogRow(job);
            if (stored || !store_.LastWasBusy() || attempt >= store_.BusyAttempts) break;
            g.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            g.lock();
        }
        // Not recorded in the catalogue: the log (AID 0) is shown until the program ends, and
        // never as clean.
        if (!stored) log.STATUS_LEVEL = 2;
        log.CopyText.clear();
        log.SyncText.clear();
        log.AnomalyText.clear();
        notice.newLog = RowOf(log);
        job.Logs.push_back(std::move(job.CurrentLog));
        // Before the job is IDLE again, or the scheduler could start it a second time. A log
        // that could not be written still ends it: the run took place, and a failing disk
        // must not start the job again every minute.
        if (job.DisableAfterRun) {
            job.DisableAfterRun = false;
            DisableJob(job);
        }
        std::stable_sort(job.Logs.begin(), job.Logs.end(), [](const auto& a, const auto& b) { return a->DATE > b->DATE; });
        EndRunState(job);
        notice.code = NOTIFY_LOGS_CHANGED;
        notice.jobAid = job.AID;
        notice.job = RowOf(job);
        Post(notice);
    }
    return written && stored;
}

std::size_t Model::RecordCutOffRuns(std::chrono::milliseconds patience) {
    std::unique_lock<std::recursive_mutex> g(lock_, std::defer_lock);
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!g.try_lock()) {
        if (std::chrono::steady_clock::now() >= until) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::size_t recorded = 0;
    const std::int64_t now = utility_.now();
    for (auto& holder : jobs_) {
        JOB_t& job = *holder;
        if (!IsBusyState(job.State) || !job.CurrentLog) continue;
        // A log of its own: the stuck run's current log is still its thread's.
        auto cut = std::make_unique<LOG_t>();
        cut->Job = &job;
        cut->Started = job.CurrentLog->Started;
        cut->Finished = now;
        cut->STATUS_LEVEL = 2;
        cut->DATE = cut->Started + job.AID;
        while (DateInUse(cut->DATE, nullptr)) ++cut->DATE;
        std::string m = "\n[Job]\n" + utility::escapeControls(job.NAME) + "\n" + "\n[Time]\n";
        m += "Started:\t" + utility_.formatTime(cut->Started, utility::kListTimeFormat) + "\n";
        m += "Finished:\t" + utility_.formatTime(cut->Finished, utility::kListTimeFormat) + "\n";
        m += "Elapsed:\t" + utility_.elapsedText(cut->Started, cut->Finished) + "\n";
        m += "\n[Anomaly]\n" + std::string(kCutOffEntry) + "\n";
        std::string path = RunLogPath(*cut);
        PrepareRunLogFolder();
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (platform::writeNewFile(path, m, store::kPrivateFileMode) != platform::NewFileResult::NameTaken) break;
            ++cut->DATE;
            path = RunLogPath(*cut);
        }
        store_.InsertLogRowFor(job, *cut);
        job.Logs.insert(job.Logs.begin(), std::move(cut));
        ++recorded;
    }
    return recorded;
}

bool Model::ReadRunLog(const LOG_t& log, std::string& out) {
    std::string path;
    {
        Guard g(lock_);
        path = RunLogPath(log);
    }
    return platform::readWholeFile(path, out);
}

bool Model::ReadRunLogStart(const LOG_t& log, std::string& out, std::uint64_t limit, bool& more) {
    std::string path;
    {
        Guard g(lock_);
        path = RunLogPath(log);
    }
    return platform::readFileStart(path, out, limit, more);
}

void Model::DeleteRunLog(LOG_t* log, bool notify) {
    JobNotice notice;
    notice.code = NOTIFY_LOGS_CHANGED;
    {
        Guard g(lock_);
        notice.jobAid = log->Job ? log->Job->AID : 0;
        notice.removedLogs.push_back(log->DATE);
        platform::removeFile(RunLogPath(*log));
        store_.DeleteLogRow(*log);
        JOB_t* job = log->Job;
        if (job) {
            // The record itself, not its AID: every log whose row could not be stored has AID 0.
            auto& logs = job->Logs;
            logs.erase(std::remove_if(logs.begin(), logs.end(), [&](const auto& l) { return l.get() == log; }), logs.end());
            notice.job = RowOf(*job);
        }
        if (notify) Post(notice);
    }
}

}  // namespace engine
