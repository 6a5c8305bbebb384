#include "engine/model.h"
#include "engine/progress.h"
#include "engine/run_types.h"

namespace engine {

namespace {

// A name may hold any byte but "/" and NUL; written as it is, a line break in it would start
// a line of its own ("ERROR: ...", "Delete: ...") that the run never wrote. Control characters
// other than the tab that separates an entry's kind from its path are written as \#ooo (octal),
// as rsync shows them.
void appendShown(std::string& section, const std::string& text) {
    static const char digits[] = "01234567";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
            section += "\\#";
            section += digits[(byte >> 6) & 7];
            section += digits[(byte >> 3) & 7];
            section += digits[byte & 7];
        } else {
            section += c;
        }
    }
}

}  // namespace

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
    appendShown(*section, text);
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
