#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/process.h"
#include "utility/qutility.h"

namespace utility {

// QUTILITY::runScriptUntil that also hands back a script it did not wait for, or one that
// outlived its wait, in stillRunning, so the caller can end it later.
QUTILITY::ScriptOutcome runScriptKeeping(const QUTILITY& util, const std::string& path, int waitSeconds,
                                         const std::function<bool()>& stopWaiting,
                                         std::shared_ptr<platform::RunningProgram>& stillRunning);

}  // namespace utility
