#pragma once

#include <atomic>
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
    // Tells every kept script's group to end (SIGTERM) and kills what is still running
    // kEndGraceMilliseconds later (SIGKILL); returns once they are reaped.
    void EndAll();

    // Set while the program ends: a run that ends meanwhile ends its own scripts and says so.
    void SetProgramEnding(bool ending) { programEnding_ = ending; }
    bool ProgramEnding() const { return programEnding_; }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<platform::RunningProgram>> programs_;
    std::atomic<bool> programEnding_{false};
};

// Ends several programs at once: one grace time for all of them. The results are in the
// order of the programs.
std::vector<platform::RunningProgram::Ending> EndPrograms(
    const std::vector<std::shared_ptr<platform::RunningProgram>>& programs);

}  // namespace engine
