#include "platform/path_separator.h"
#include "platform/process.h"
#include "utility/qutility.h"

namespace utility {

bool QUTILITY::runScript(const std::string& path, int waitSeconds, bool showWindow) const {
    return runScriptUntil(path, waitSeconds, showWindow, {}) == ScriptOutcome::Succeeded;
}

QUTILITY::ScriptOutcome QUTILITY::runScriptUntil(const std::string& path, int waitSeconds, bool /*showWindow*/,
                                                 const std::function<bool()>& stopWaiting) const {
    if (!pathExists(path)) return ScriptOutcome::Failed;
    const std::size_t last = path.rfind(platform::kPathSeparator);
    const std::string folder = last == std::string::npos ? std::string() : path.substr(0, last + 1);
    const long long waitMs = waitSeconds > 0 ? static_cast<long long>(waitSeconds) * 1000 : 0;
    const platform::ProgramOutcome outcome = platform::runProgram(path, folder, waitMs, stopWaiting);
    // A file that exists but cannot be started (no execute right, not a program) is a
    // failure, whether or not it was to be waited for.
    if (!outcome.started) return ScriptOutcome::Failed;
    if (outcome.cutShort) return outcome.killed ? ScriptOutcome::CutShortKilled : ScriptOutcome::CutShort;
    if (waitSeconds > 0 && !(outcome.finished && outcome.exitCode == 0)) return ScriptOutcome::Failed;
    return ScriptOutcome::Succeeded;
}

}  // namespace utility
