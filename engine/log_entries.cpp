#include "engine/model.h"
#include "engine/progress.h"
#include "engine/run_types.h"

namespace engine {

void AddLogEntry(JobRun& run, const std::string& text, int level) {
    if (level == LOG_ERROR) ++run.Errors;
    LOG_t* log = run.Job ? run.Job->CurrentLog.get() : nullptr;
    if (!log) return;
    std::string* section = nullptr;
    switch (level) {
        case LOG_WARNING:
        case LOG_ERROR:
            if (level > log->STATUS_LEVEL) log->STATUS_LEVEL = level;
            section = &log->AnomalyText;
            break;
        case LOG_COPIED: section = &log->CopyText; break;
        case LOG_DELETED: section = &log->SyncText; break;
        default: return;
    }
    section->append(text);
    section->push_back('\n');
}

bool StopRequested(JobRun& run) { return run.Owner->GetJobState(run.Job) == STOPPING; }

bool StopBeforeNextEntry(JobRun& run) {
    if (!StopRequested(run)) return false;
    run.StopSeen = true;
    return true;
}

void ReportProgress(JobRun& run) {
    if (run.Progress) run.Progress->counters(*run.Job, run.FilesSeen, run.FilesCopied, run.BytesCopied);
}

}  // namespace engine
