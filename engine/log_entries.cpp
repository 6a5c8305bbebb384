#include "engine/model.h"
#include "engine/progress.h"
#include "engine/run_log_spools.h"
#include "engine/run_types.h"
#include "utility/control_escape.h"

namespace engine {

void AddLogEntry(JobRun& run, const std::string& text, int level) {
    if (run.Hold && (level == LOG_WARNING || level == LOG_ERROR)) {
        run.Hold->push_back(HeldEntry{text, level});
        return;
    }
    if (level == LOG_ERROR) ++run.Errors;
    LOG_t* log = run.Job ? run.Job->CurrentLog.get() : nullptr;
    if (!log) return;
    std::string* section = nullptr;
    platform::SpoolFile* spool = nullptr;
    switch (level) {
        case LOG_WARNING:
        case LOG_ERROR:
            if (level > log->STATUS_LEVEL) log->STATUS_LEVEL = level;
            section = &log->AnomalyText;
            if (run.Spools) spool = &run.Spools->Anomaly;
            break;
        case LOG_COPIED:
            section = &log->CopyText;
            if (run.Spools) spool = &run.Spools->Copy;
            break;
        case LOG_DELETED:
            section = &log->SyncText;
            if (run.Spools) spool = &run.Spools->Sync;
            break;
        default: return;
    }
    // Names in an entry are outside input: a line break or an escape sequence in a file name
    // must never forge a line, a section or an ERROR entry of the log, nor drive a terminal
    // that shows it. Only the tab after an entry's own "Copied:" or "Delete:" stays a tab.
    std::size_t kept = 0;
    for (const char* prefix : {"Copied:\t", "Delete:\t"})
        if (text.rfind(prefix, 0) == 0) kept = std::char_traits<char>::length(prefix);
    section->append(text, 0, kept);
    section->append(utility::escapeControls(text.substr(kept)));
    section->push_back('\n');
    // Kept in memory when it cannot be set aside: nothing of the log is lost, it only costs memory.
    if (spool && section->size() >= kSpoolAfterBytes && spool->append(run.Spools->Folder, *section)) {
        section->clear();
    }
}

bool StopRequested(JobRun& run) {
    if (run.Cancel && run.Cancel->load()) return true;
    return run.Owner->GetJobState(run.Job) == STOPPING;
}

bool StopBeforeNextEntry(JobRun& run) {
    if (!StopRequested(run)) return false;
    run.StopSeen = true;
    return true;
}

void ReportProgress(JobRun& run) {
    if (run.Progress) run.Progress->counters(*run.Job, run.FilesSeen, run.FilesCopied, run.BytesCopied);
}

}  // namespace engine
