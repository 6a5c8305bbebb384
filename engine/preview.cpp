#include "engine/preview.h"

#include "engine/job_copy.h"
#include "engine/model.h"
#include "engine/progress.h"
#include "engine/run_job.h"
#include "engine/sync_pass.h"
#include "engine/walk.h"

namespace engine {

namespace {

// Publishes the run's counters; the walk of the targets starts its count again, so what the
// source walk counted is kept aside.
class CounterPublisher : public RunProgress {
public:
    CounterPublisher(PreviewCounters& counters, const RunPreview& found) : counters_(counters), found_(found) {}
    void counters(const JOB_t&, std::uint64_t filesSeen, std::uint64_t, std::uint64_t) override {
        if (filesSeen < last_) base_ += last_;
        last_ = filesSeen;
        counters_.filesSeen.store(base_ + filesSeen);
        counters_.copies.store(found_.copies.size());
        counters_.copyBytes.store(found_.copyBytes);
        counters_.deletions.store(found_.deletedItems);
    }

private:
    PreviewCounters& counters_;
    const RunPreview& found_;
    std::uint64_t base_ = 0, last_ = 0;
};

}  // namespace

PreviewOutcome PreviewJob(const JOB_t& original, bool allowMassDeletion, PreviewCounters* counters,
                          const std::atomic<bool>* cancel) {
    // A model of its own: the status texts the passes set and the stop checks they make touch
    // nothing another thread uses.
    Model scratch;
    std::unique_ptr<JOB_t> job = CopyOfJob(original);
    job->State = IDLE;
    job->CurrentLog = std::make_unique<LOG_t>();
    job->CurrentLog->Job = job.get();

    PreviewOutcome outcome;
    RecordingActions actions(outcome.found);
    PreviewCounters unused;
    CounterPublisher publisher(counters ? *counters : unused, outcome.found);
    JobRun run;
    run.Job = job.get();
    run.Owner = &scratch;
    run.Actions = &actions;
    run.Cancel = cancel;
    run.AllowMassDeletion = allowMassDeletion;
    if (counters) run.Progress = &publisher;

    CopyLocations(scratch, run, *job);
    CloseCounters(run);
    SyncJob(run, *job);
    outcome.cancelled = StopRequested(run);
    for (auto& location : job->Locations) ClearEntries(*location);

    const LOG_t& log = *job->CurrentLog;
    outcome.anomalies = log.AnomalyText;
    outcome.statusLevel = log.STATUS_LEVEL;
    outcome.filesSeen = log.Files;
    outcome.heldBack = run.HeldBackDeletions;
    outcome.scriptsSkipped = job->SCRIPTING && (!job->SCRIPT_BEFORE.empty() || !job->SCRIPT_AFTER.empty());
    if (counters) publisher.counters(*job, 0, 0, 0);
    return outcome;
}

std::uint64_t HeldBackInLog(const std::string& logText) {
    const std::string prefix = kMassDeletionEntry;
    std::uint64_t total = 0;
    std::size_t at = 0;
    while ((at = logText.find(prefix, at)) != std::string::npos) {
        // Only at the start of a line: a file name can hold any text.
        const bool lineStart = at == 0 || logText[at - 1] == '\n';
        at += prefix.size();
        if (!lineStart) continue;
        std::uint64_t count = 0;
        while (at < logText.size() && logText[at] >= '0' && logText[at] <= '9' && count < (UINT64_MAX - 9) / 10)
            count = count * 10 + static_cast<std::uint64_t>(logText[at++] - '0');
        total += count;
    }
    return total;
}

}  // namespace engine
