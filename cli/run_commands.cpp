#include <signal.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <set>
#include <thread>

#include "cli/catalogue_lock.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "engine/controller.h"
#include "engine/model.h"
#include "engine/preview.h"
#include "platform/file_system.h"
#include "store/catalogue_path.h"

namespace cli {

namespace {

// SIGINT, SIGTERM and SIGHUP ask for a stop. They are blocked before any thread starts, so
// every thread inherits the mask and only the main thread's wait receives them; no signal ever
// kills a run half-way (temporary files behind, no log).
sigset_t blockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// Waits for the next stop signal and returns its number.
int waitForStopSignal(const sigset_t& signals) {
    for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) == 0 && received > 0) return received;
    }
}

}  // namespace

namespace {

void printDryRun(const engine::Model& model, const JOB_t& job, const engine::PreviewOutcome& outcome) {
    const utility::QUTILITY& u = model.Utility();
    // Exact, as the log's Bytes line is: a size text rounds a small file up to a kilobyte.
    const auto bytes = [&u](std::uint64_t n) {
        return u.groupDigits(u.u64ToText(n)) + (n == 1 ? " byte" : " bytes");
    };
    const std::string name = escapeControls(job.NAME);
    std::printf("[%s]\n", name.c_str());
    // The log's own texts, one line each; its anomaly lines end with their line feed.
    std::size_t start = 0;
    while (start < outcome.anomalies.size()) {
        std::size_t end = outcome.anomalies.find('\n', start);
        if (end == std::string::npos) end = outcome.anomalies.size();
        std::printf("%s\n", escapeControls(outcome.anomalies.substr(start, end - start)).c_str());
        start = end + 1;
    }
    for (const engine::CopyOrder& copy : outcome.found.copies)
        std::printf("Copied:\t%s\t%s, %s\n", escapeControls(copy.sourcePath).c_str(), bytes(copy.size).c_str(),
                    copy.isNew ? "new" : "changed");
    for (const engine::DeleteOrder& deletion : outcome.found.deletions) {
        if (deletion.isFolder)
            std::printf("Delete:\t%s\tfolder with %llu items, %s%s\n", escapeControls(deletion.targetPath).c_str(),
                        static_cast<unsigned long long>(deletion.itemsInside), bytes(deletion.bytes).c_str(),
                        deletion.heldBack ? ", held back" : "");
        else
            std::printf("Delete:\t%s\t%s%s\n", escapeControls(deletion.targetPath).c_str(),
                        bytes(deletion.bytes).c_str(), deletion.heldBack ? ", held back" : "");
    }
    std::printf("Dry run: %llu files looked at; would copy %llu files (%s) and delete %llu items (%s); nothing was "
                "changed.\n",
                static_cast<unsigned long long>(outcome.filesSeen),
                static_cast<unsigned long long>(outcome.found.copies.size()), bytes(outcome.found.copyBytes).c_str(),
                static_cast<unsigned long long>(outcome.found.deletedItems), bytes(outcome.found.deletedBytes).c_str());
    if (outcome.heldBack != 0)
        std::printf("The guard against mass deletion would hold back %llu deletions; run with --allow-deletions to let "
                    "them through once.\n",
                    static_cast<unsigned long long>(outcome.heldBack));
    if (outcome.scriptsSkipped) std::printf("The job's before and after scripts were not started.\n");
}

// Walks as a run would and prints what it would do; writes nothing, so it takes no lock on
// the catalogue and may look while Strandkeep or a daemon runs.
int dryRun(const std::vector<std::string>& keys, bool allowDeletions, const CommonOptions& common) {
    // Opening a catalogue that is not there would create it: without one there is no job.
    platform::FileStatus catalogue;
    if (!platform::statusOf(store::cataloguePath(), catalogue, true))
        throw Failure{kExitUsage, "no job with the id or name \"" + escapeControls(keys.front()) + "\""};
    engine::Model model;
    loadCatalogue(model);
    std::vector<JOB_t*> jobs;
    for (const auto& key : keys) {
        JOB_t* job = &findJob(model, key);
        if (std::find(jobs.begin(), jobs.end(), job) == jobs.end()) jobs.push_back(job);
    }
    int worst = kExitClean;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const engine::PreviewOutcome outcome = engine::PreviewJob(*jobs[i], allowDeletions);
        worst = std::max(worst, static_cast<int>(outcome.statusLevel));
        if (common.quiet) continue;
        if (i != 0) std::printf("\n");
        printDryRun(model, *jobs[i], outcome);
    }
    return worst;
}

}  // namespace

int runCommand(Arguments& args, const CommonOptions& common) {
    std::vector<std::string> keys;
    bool dry = false, allowDeletions = false;
    while (!args.done()) {
        std::string word = args.take();
        if (word == "--dry-run") dry = true;
        else if (word == "--allow-deletions") allowDeletions = true;
        else if (word.rfind("--", 0) == 0 && word.size() > 2) throw Failure{kExitUsage, "unknown option for run: " + word};
        else keys.push_back(std::move(word));
    }
    if (keys.empty()) throw Failure{kExitUsage, "run needs at least one job id or name"};
    if (dry) return dryRun(keys, allowDeletions, common);

    const sigset_t signals = blockStopSignals();
    platform::UserLock lock;
    takeCatalogueLock(lock);
    engine::Model model;
    loadCatalogue(model);
    std::vector<JOB_t*> jobs;
    for (const auto& key : keys) {
        JOB_t* job = &findJob(model, key);
        if (std::find(jobs.begin(), jobs.end(), job) == jobs.end()) jobs.push_back(job);
    }
    // The logs each job had before, so the report names the log of this run and no other.
    std::set<const LOG_t*> earlier;
    for (JOB_t* job : jobs)
        for (const auto& log : job->Logs) earlier.insert(log.get());

    ProgressLine progress(model, !common.quiet);
    int received = 0;
    {
        engine::Controller controller;
        controller.Attach(model);
        controller.SetProgress(&progress);
        // Started as the scheduler starts a run-now request: the schedule moves on as well.
        for (JOB_t* job : jobs) controller.StartNow(*job, allowDeletions);
        // The command ends the moment its last run does: this thread waits for the workers
        // themselves, and a thread of its own waits for stop signals.
        std::atomic<int> signalled{0};
        std::atomic<bool> runsEnded{false};
        std::thread watcher([&] {
            for (;;) {
                const int signal = waitForStopSignal(signals);
                if (runsEnded.load()) return;
                int none = 0;
                // Each run stops at its next step, removes its temporary file and writes its log.
                if (signalled.compare_exchange_strong(none, signal)) controller.StopRuns();
            }
        });
        controller.WaitForWorkers();
        runsEnded = true;
        // A signal the watcher takes as its cue to go, never as a stop: the runs have ended.
        pthread_kill(watcher.native_handle(), SIGHUP);
        watcher.join();
        received = signalled.load();
    }
    progress.finish();
    if (received != 0 && !common.quiet) std::fprintf(stderr, "strandkeep-cli: stopped by signal %d\n", received);

    int worst = kExitClean;
    bool unrecorded = false;
    for (JOB_t* job : jobs) {
        const LOG_t* own = nullptr;
        for (const auto& log : job->Logs)
            if (!earlier.count(log.get())) own = log.get();
        const std::string name = escapeControls(job->NAME);
        if (!own) {
            std::fprintf(stderr, "strandkeep-cli: \"%s\" did not run\n", name.c_str());
            worst = std::max(worst, kExitError);
            continue;
        }
        const LOG_t& log = *own;
        worst = std::max(worst, static_cast<int>(log.STATUS_LEVEL));
        if (!common.quiet) {
            static const char* const levels[] = {"clean", "with warnings", "with errors"};
            std::printf("%s: %s; files %llu, copied %llu, %s; log %lld (%s)\n", name.c_str(),
                        levels[std::clamp(log.STATUS_LEVEL, 0, 2)], static_cast<unsigned long long>(log.Files),
                        static_cast<unsigned long long>(log.Copied), model.Utility().sizeText(log.Bytes).c_str(),
                        static_cast<long long>(log.DATE), escapeControls(model.RunLogPath(log)).c_str());
        }
        std::string text;
        if (!model.ReadRunLog(log, text))
            std::fprintf(stderr, "strandkeep-cli: the run log could not be written: %s\n",
                         escapeControls(model.RunLogPath(log)).c_str());
        if (log.AID == 0) {
            std::fprintf(stderr, "strandkeep-cli: the run of \"%s\" could not be recorded in the catalogue %s: %s\n",
                         name.c_str(), escapeControls(model.Store().DatabasePath).c_str(),
                         escapeControls(model.Store().LastError).c_str());
            unrecorded = true;
        }
    }
    // An interrupted run ends as shells expect of a process a signal ended, never with 0.
    if (received != 0) return 128 + received;
    return unrecorded ? kExitCatalogue : worst;
}

int daemonCommand(Arguments& args, const CommonOptions& common) {
    noMoreOptions(args, "daemon");
    const sigset_t signals = blockStopSignals();
    platform::UserLock lock;
    takeCatalogueLock(lock);
    engine::Model model;
    // Nothing is scheduled on a catalogue that could not be loaded: due jobs would never run.
    loadCatalogue(model);
    engine::Controller controller;
    controller.Attach(model);
    controller.SetProblemReporter([](const std::string& problem) {
        std::fprintf(stderr, "strandkeep-cli: %s\n", problem.c_str());  // names escaped by the controller
        std::fflush(stderr);
    });
    controller.StartScheduler();
    if (!common.quiet) std::fprintf(stderr, "strandkeep-cli: scheduler running with %zu jobs\n", model.JobCount());
    const int received = waitForStopSignal(signals);
    if (!common.quiet) std::fprintf(stderr, "strandkeep-cli: stopping (signal %d)\n", received);
    // Every run stops at its next step, a before script's wait included, and writes its log.
    controller.Stop();
    return kExitClean;
}

}  // namespace cli
