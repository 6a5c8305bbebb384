#include <algorithm>

#include "engine/model.h"
#include "platform/file_system.h"
#include "store/catalogue_path.h"

namespace engine {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string Model::RunLogPath(const LOG_t& log) {
    return store::runLogFolder() + utility_.u64ToText(static_cast<std::uint64_t>(log.DATE)) + ".log";
}

bool Model::DateInUse(std::int64_t date, const LOG_t* except) {
    for (const auto& job : jobs_)
        for (const auto& log : job->Logs)
            if (log.get() != except && log->DATE == date) return true;
    LOG_t probe;
    probe.DATE = date;
    return utility_.pathExists(RunLogPath(probe));
}

bool Model::WriteRunLog(JOB_t& job) {
    bool written = false;
    {
        Guard g(lock_);
        LOG_t& log = *job.CurrentLog;
        std::string m = "\n[Job]\n" + job.NAME + "\n" + "\n[Time]\n";
        // The date names the log file: a run whose date another run already has moves on to
        // the next free second, so no run log ever replaces another.
        log.DATE = log.Started + job.AID;
        while (DateInUse(log.DATE, &log)) ++log.DATE;
        m += "Started:\t" + utility_.formatTime(log.Started, utility::kListTimeFormat) + "\n";
        m += "Finished:\t" + utility_.formatTime(log.Finished, utility::kListTimeFormat) + "\n";
        m += "Elapsed:\t" + utility_.elapsedText(log.Started, log.Finished) + "\n";
        m += "\n[Summary]\n";
        m += "Files:\t" + utility_.groupDigits(utility_.u64ToText(log.Files)) + "\n";
        m += "Copied:\t" + utility_.groupDigits(utility_.u64ToText(log.Copied)) + "\n";
        m += "Bytes:\t" + utility_.groupDigits(utility_.u64ToText(log.Bytes)) + "  ~  " + utility_.sizeText(log.Bytes) + "\n";
        m += "\n[Anomaly]\n" + log.AnomalyText;
        m += "\n[File Copy]\n" + log.CopyText;
        m += "\n[File Sync]\n" + log.SyncText;

        std::string path = RunLogPath(log);
        utility_.createFolderPath(path, true);
        // Another process may have taken the name meanwhile; the file is created only if new.
        for (int attempt = 0; attempt < 100 && !written; ++attempt) {
            written = platform::writeWholeFile(path, m, true);
            if (written || !utility_.pathExists(path)) break;
            ++log.DATE;
            path = RunLogPath(log);
        }
        // A run whose log could not be written is not reported as clean.
        if (!written) log.STATUS_LEVEL = 2;

        store_.InsertLogRow(job);
        log.CopyText.clear();
        log.SyncText.clear();
        log.AnomalyText.clear();
        job.Logs.push_back(std::move(job.CurrentLog));
        EndRunState(job);
        std::stable_sort(job.Logs.begin(), job.Logs.end(), [](const auto& a, const auto& b) { return a->DATE > b->DATE; });
    }
    Post(NOTIFY_LOGS_CHANGED);
    return written;
}

bool Model::ReadRunLog(const LOG_t& log, std::string& out) {
    std::string path;
    {
        Guard g(lock_);
        path = RunLogPath(log);
    }
    return platform::readWholeFile(path, out);
}

void Model::DeleteRunLog(LOG_t* log, bool notify) {
    {
        Guard g(lock_);
        platform::removeFile(RunLogPath(*log));
        store_.DeleteLogRow(*log);
        JOB_t* job = log->Job;
        if (job) {
            const std::int64_t id = log->AID;
            auto& logs = job->Logs;
            logs.erase(std::remove_if(logs.begin(), logs.end(), [&](const auto& l) { return l->AID == id; }), logs.end());
        }
    }
    if (notify) Post(NOTIFY_LOGS_CHANGED);
}

}  // namespace engine
