#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/process.h"

namespace engine {

// Scripts that runs started and left running (an after script, a before script that was not
// waited for or outlived its wait). None of them outlives the program: its end ends them all.
class ScriptProcesses {
public:
    ScriptProcesses() = default;
    ScriptProcesses(const ScriptProcesses&) = delete;
    ScriptProcesses& operator=(const ScriptProcesses&) = delete;
    ~ScriptProcesses() { EndAll(); }

    void Keep(std::shared_ptr<platform::RunningProgram> program);
    // Tells every kept script's group to end (SIGTERM) and returns at once: their grace time
    // runs while the program does the rest of its ending.
    void AskAllToEnd();
    // Tells every kept script's group to end (SIGTERM) when AskAllToEnd has not already, kills
    // what is still running kEndGraceMilliseconds after it was told (SIGKILL), and returns
    // once they are reaped.
    void EndAll();

    // Set while the program ends: a run that ends meanwhile ends its own scripts and says so.
    void SetProgramEnding(bool ending) { programEnding_ = ending; }
    bool ProgramEnding() const { return programEnding_; }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<platform::RunningProgram>> programs_;
    std::chrono::steady_clock::time_point deadline_{};  // of the last AskAllToEnd, if any
    std::atomic<bool> programEnding_{false};
};

// The program's one list: scripts never outlive it, whichever model or controller started them.
ScriptProcesses& LeftRunningScripts();

// Ends several programs at once: one grace time for all of them. The results are in the
// order of the programs.
std::vector<platform::RunningProgram::Ending> EndPrograms(
    const std::vector<std::shared_ptr<platform::RunningProgram>>& programs);
// The same with a deadline of the caller's for the programs already told to end.
std::vector<platform::RunningProgram::Ending> EndPrograms(
    const std::vector<std::shared_ptr<platform::RunningProgram>>& programs,
    std::chrono::steady_clock::time_point deadline);

}  // namespace engine
