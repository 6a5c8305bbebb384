#pragma once

#include <string>

namespace platform {

struct ProgramOutcome {
    bool started = false;   // the file could be started as a program
    bool finished = false;  // it ended within the wait
    int exitCode = 0;       // its exit code when finished (128 + signal when killed)
};

// Starts the file itself as a program (no shell, no arguments), in the given working folder,
// with standard input from /dev/null. Waits at most waitMilliseconds for it to end (0: does
// not wait). A program that is still running afterwards is left to run and reaped in the
// background, so no zombie process remains.
ProgramOutcome runProgram(const std::string& path, const std::string& workingFolder,
                          long long waitMilliseconds);

}  // namespace platform
