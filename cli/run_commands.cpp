#include <signal.h>

#include <cstdio>
#include <algorithm>

#include "cli/catalogue_lock.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "engine/controller.h"
#include "engine/model.h"

namespace cli {

int runCommand(Arguments& args, const CommonOptions& common) {
    if (args.done()) throw Failure{kExitUsage, "run needs at least one job id or name"};
    std::vector<std::string> keys;
    while (!args.done()) keys.push_back(args.take());

    platform::UserLock lock;
    takeCatalogueLock(lock);
    engine::Model model;
    model.LoadJobs();
    std::vector<JOB_t*> jobs;
    for (const auto& key : keys) {
        JOB_t* job = &findJob(model, key);
        if (std::find(jobs.begin(), jobs.end(), job) == jobs.end()) jobs.push_back(job);
    }
    ProgressLine progress(model, !common.quiet);
    {
        engine::Controller controller;
        controller.Attach(model);
        controller.SetProgress(&progress);
        {
            // Started as the scheduler starts a run-now request: the schedule moves on as well.
            std::lock_guard<std::recursive_mutex> g(model.Lock());
            for (JOB_t* job : jobs) {
                model.RequestRunNow(*job);
                controller.StartJob(*job);
            }
        }
        controller.WaitForWorkers();
    }
    progress.finish();

    int worst = kExitClean;
    for (JOB_t* job : jobs) {
        if (job->Logs.empty()) continue;
        const LOG_t& log = *job->Logs.front();
        worst = std::max(worst, static_cast<int>(log.STATUS_LEVEL));
        if (!common.quiet) {
            static const char* const levels[] = {"clean", "with warnings", "with errors"};
            std::printf("%s: %s; files %llu, copied %llu, %s; log %lld (%s)\n", job->NAME.c_str(),
                        levels[std::clamp(log.STATUS_LEVEL, 0, 2)], static_cast<unsigned long long>(log.Files),
                        static_cast<unsigned long long>(log.Copied), model.Utility().sizeText(log.Bytes).c_str(),
                        static_cast<long long>(log.DATE), model.RunLogPath(log).c_str());
        }
        std::string text;
        if (!model.ReadRunLog(log, text))
            std::fprintf(stderr, "strandkeep-cli: the run log could not be written: %s\n", model.RunLogPath(log).c_str());
    }
    return worst;
}

int daemonCommand(Arguments& args, const CommonOptions& common) {
    noMoreOptions(args, "daemon");
    // Blocked before any thread starts, so every thread inherits the mask and only sigwait
    // below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    platform::UserLock lock;
    takeCatalogueLock(lock);
    engine::Model model;
    model.LoadJobs();
    engine::Controller controller;
    controller.Attach(model);
    controller.StartScheduler();
    if (!common.quiet) std::fprintf(stderr, "strandkeep-cli: scheduler running with %zu jobs\n", model.JobCount());
    int received = 0;
    sigwait(&signals, &received);
    if (!common.quiet) std::fprintf(stderr, "strandkeep-cli: stopping\n");
    controller.Stop();
    return kExitClean;
}

}  // namespace cli
