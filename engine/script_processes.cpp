/*
 * Ends script programs that runs left running, either as a batch under one shared grace time or
 * through a single list for the whole program. Keep drops programs that have already ended before
 * it adds a new one. AskAllToEnd asks every kept program to end and records when their grace runs
 * out. EndAll then takes the list under the lock and ends it outside the lock, keeping that
 * recorded deadline so the grace time is not started again.
 */
#include "engine/script_processes.h"

#include <algorithm>
#include <chrono>

namespace engine {

std::vector<platform::RunningProgram::Ending> EndPrograms(
    const std::vector<std::shared_ptr<platform::RunningProgram>>& programs) {
    return EndPrograms(programs, std::chrono::steady_clock::time_point::max());
}

std::vector<platform::RunningProgram::Ending> EndPrograms(
    const std::vector<std::shared_ptr<platform::RunningProgram>>& programs,
    std::chrono::steady_clock::time_point deadline) {
    // Asking again is harmless; a program told earlier keeps its earlier deadline.
    for (const auto& program : programs) program->askToEnd();
    // With the one-argument form (max passed), the deadline becomes now plus the grace; an earlier
    // caller deadline wins.
    deadline = std::min(deadline, std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(platform::kEndGraceMilliseconds));
    std::vector<platform::RunningProgram::Ending> endings;
    endings.reserve(programs.size());
    // All programs share one deadline, so the whole wait lasts about one grace time, not one per
    // program.
    for (const auto& program : programs) endings.push_back(program->finishEnding(deadline));
    return endings;
}

ScriptProcesses& LeftRunningScripts() {
    // Built on first use; its destructor runs EndAll at program exit.
    static ScriptProcesses scripts;
    return scripts;
}

void ScriptProcesses::Keep(std::shared_ptr<platform::RunningProgram> program) {
    if (!program) return;
    std::lock_guard<std::mutex> g(mutex_);
    // Scripts that ended by themselves need no keeping: a long-lived program does not pile them up.
    programs_.erase(std::remove_if(programs_.begin(), programs_.end(), [](const auto& p) { return !p->running(); }),
                    programs_.end());
    programs_.push_back(std::move(program));
}

void ScriptProcesses::AskAllToEnd() {
    std::lock_guard<std::mutex> g(mutex_);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(platform::kEndGraceMilliseconds);
    for (const auto& program : programs_) program->askToEnd();
}

void ScriptProcesses::EndAll() {
    std::vector<std::shared_ptr<platform::RunningProgram>> programs;
    auto deadline = std::chrono::steady_clock::time_point::max();
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Ending happens outside the lock, so Keep on other threads is not blocked during the
        // wait.
        programs.swap(programs_);
        if (deadline_ != std::chrono::steady_clock::time_point{}) deadline = deadline_;
        // Cleared so a later EndAll does not reuse an old deadline.
        deadline_ = {};
    }
    EndPrograms(programs, deadline);
}

}  // namespace engine
