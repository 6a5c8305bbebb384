#pragma once

#include <functional>
#include <string>

namespace platform {

struct ProgramOutcome {
    bool started = false;   // the file could be started as a program
    bool finished = false;  // it ended within the wait
    int exitCode = 0;       // its exit code when finished (128 + signal when killed)
    bool cutShort = false;  // the wait was ended early because stopWaiting said so
    // After a cut-short wait: the program ended once asked to (SIGTERM), or had to be killed
    // (SIGKILL) because it was still running when the grace time ran out.
    bool terminated = false;
    bool killed = false;
};

// How long a program told to end (SIGTERM) has before it is killed (SIGKILL).
inline constexpr long long kEndGraceMilliseconds = 5000;

// Starts the file itself as a program (no shell, no arguments), in the given working folder,
// with standard input from /dev/null. Waits at most waitMilliseconds for it to end (0: does
// not wait). A program that is still running afterwards is left to run and reaped in the
// background, so no zombie process remains. The program leads a process group of its own.
// stopWaiting, when given, is asked several times a second during the wait; once it answers
// true the program's whole group is told to end (SIGTERM), and killed (SIGKILL) when the
// program has not ended kEndGraceMilliseconds later; what is left of the group then is killed
// too. The call returns when the program has ended.
ProgramOutcome runProgram(const std::string& path, const std::string& workingFolder,
                          long long waitMilliseconds, const std::function<bool()>& stopWaiting = {});

}  // namespace platform
