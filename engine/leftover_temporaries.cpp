/*
 * Scans a target folder for names in the copy's temporary pattern and deletes those no live copy
 * could own. A file is removed only if it predates the run's log start, is not a source-backed
 * lookalike, and accepts an exclusive lock. HasTemporaryForm is the pattern test applied to each
 * name found by suffix.
 */
#include "engine/leftover_temporaries.h"

#include <cctype>
#include <string>
#include <vector>

#include "engine/copy_pass.h"
#include "platform/file_handle.h"
#include "platform/folder_names.h"

namespace engine {

namespace {

constexpr std::size_t kUniqueDigits = 12;

}  // namespace

bool HasTemporaryForm(const std::string& name) {
    const std::string suffix = kTemporarySuffix;
    // tail counts the dot, the twelve digits and the suffix. A name of exactly that length passes,
    // with an empty part before the dot.
    const std::size_t tail = 1 + kUniqueDigits + suffix.size();
    if (name.size() < tail || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    const std::size_t dot = name.size() - tail;
    if (name[dot] != '.') return false;
    // Only lowercase hexadecimal digits are accepted: an uppercase A to F rejects the name.
    for (std::size_t i = dot + 1; i < dot + 1 + kUniqueDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void RemoveLeftoverTemporaries(JobRun& run, const platform::FolderHandle& folder) {
    const LOG_t* log = run.Job ? run.Job->CurrentLog.get() : nullptr;
    // Without a current log there is no run start time to compare against, so nothing is removed.
    if (!log) return;
    std::vector<platform::NamedFile> files;
    if (!platform::filesEndingWith(folder, kTemporarySuffix, files)) return;
    for (const platform::NamedFile& file : files) {
        if (!HasTemporaryForm(file.name) || run.TemporaryLookalikes.count(folder.path() + file.name)) continue;
        // A copy that began since this run started (another job writing here) may not hold
        // its lock yet, or may have let go of it just before its rename.
        if (file.changedSeconds >= log->Started) continue;
        platform::FileHandle held;
        // held keeps the lock until the end of the loop body, so the file is removed while locked.
        // A file that cannot be opened or locked is left in place.
        if (!held.openForReadingIn(folder, file.name) || !held.tryLockExclusive()) continue;
        if (folder.removeFile(file.name)) AddLogEntry(run, "Delete:\t" + folder.path() + file.name, LOG_DELETED);
    }
}

}  // namespace engine
