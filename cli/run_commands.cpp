#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>

#include "cli/catalogue_lock.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "engine/controller.h"
#include "engine/model.h"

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

// Waits up to a tenth of a second for a stop signal; its number, or 0.
int waitForStopSignal(const sigset_t& signals) {
    const timespec tenth{0, 100 * 1000 * 1000};
    const int received = sigtimedwait(&signals, nullptr, &tenth);
    return received > 0 ? received : 0;
}

}  // namespace

int runCommand(Arguments& args, const CommonOptions& common) {
    if (args.done()) throw Failure{kExitUsage, "run needs at least one job id or name"};
    std::vector<std::string> keys;
    while (!args.done()) keys.push_back(args.take());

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
        for (JOB_t* job : jobs) controller.StartNow(*job);
        while (controller.ActiveWorkers() > 0) {
            const int signal = waitForStopSignal(signals);
            if (signal == 0 || received != 0) continue;
            received = signal;
            // Each run stops at its next step, removes its temporary file and writes its log.
            controller.StopRuns();
        }
        controller.WaitForWorkers();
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
                        static_cast<long long>(log.DATE), model.RunLogPath(log).c_str());
        }
        std::string text;
        if (!model.ReadRunLog(log, text))
            std::fprintf(stderr, "strandkeep-cli: the run log could not be written: %s\n", model.RunLogPath(log).c_str());
        if (log.AID == 0) {
            std::fprintf(stderr, "strandkeep-cli: the run of \"%s\" could not be recorded in the catalogue %s: %s\n",
                         name.c_str(), model.Store().DatabasePath.c_str(), model.Store().LastError.c_str());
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
    controller.StartScheduler();
    if (!common.quiet) std::fprintf(stderr, "strandkeep-cli: scheduler running with %zu jobs\n", model.JobCount());
    int received = 0;
    while (received == 0) received = waitForStopSignal(signals);
    if (!common.quiet) std::fprintf(stderr, "strandkeep-cli: stopping (signal %d)\n", received);
    // Every run stops at its next step, a before script's wait included, and writes its log.
    controller.Stop();
    return kExitClean;
}

}  // namespace cli
