#pragma once

#include <functional>
#include <string>

namespace platform {

struct ProgramOutcome {
    bool started = false;   // the file could be started as a program
    bool finished = false;  // it ended within the wait
    int exitCode = 0;       // its exit code when finished (128 + signal when killed)
    bool cutShort = false;  // the wait was ended early because stopWaiting said so
};

// Starts the file itself as a program (no shell, no arguments), in the given working folder,
// with standard input from /dev/null. Waits at most waitMilliseconds for it to end (0: does
// not wait). A program that is still running afterwards is left to run and reaped in the
// background, so no zombie process remains. stopWaiting, when given, is asked several times a
// second during the wait; once it answers true the wait ends at once (the program goes on).
ProgramOutcome runProgram(const std::string& path, const std::string& workingFolder,
                          long long waitMilliseconds, const std::function<bool()>& stopWaiting = {});

}  // namespace platform
