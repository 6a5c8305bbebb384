#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// A program runProgram started and left running. Its process is reaped only once it has ended
// and, when it was told to end, once its group has been killed: until then its id cannot be
// given to another process, so a signal to its group never reaches a stranger. A program that
// ends by itself is reaped in the background (no zombie remains) and only what it started is
// then left alone.
class RunningProgram {
public:
    struct State;
    explicit RunningProgram(std::shared_ptr<State> state) : state_(std::move(state)) {}
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The program has not ended yet.
    bool running() const;
    // Tells the program's group to end (SIGTERM) and returns at once; false when the program
    // had already ended.
    bool askToEnd();
    struct Ending {
        bool wasRunning = false;  // it had not ended when it was told to
        bool killed = false;      // it was still running at the deadline and was killed (SIGKILL)
    };
    // Waits until the program has ended after askToEnd, or until the deadline; kills the group
    // then (SIGKILL) when it is still running, and whatever the program started goes with it.
    Ending finishEnding(std::chrono::steady_clock::time_point deadline);
    // askToEnd then finishEnding with kEndGraceMilliseconds.
    Ending end();

private:
    std::shared_ptr<State> state_;
};

struct ProgramOutcome {
    bool started = false;   // the file could be started as a program
    bool finished = false;  // it ended within the wait
    int exitCode = 0;       // its exit code when finished (128 + signal when killed)
    bool cutShort = false;  // the wait was ended early because stopWaiting said so
    // After a cut-short wait: the program ended once asked to (SIGTERM), or had to be killed
    // (SIGKILL) because it was still running when the grace time ran out.
    bool terminated = false;
    bool killed = false;
    // A program that was started and had neither ended nor been told to end when the call
    // returned (a wait of 0, or a wait that ran out).
    std::shared_ptr<RunningProgram> stillRunning;
};

// How long a program told to end (SIGTERM) has before it is killed (SIGKILL).
inline constexpr long long kEndGraceMilliseconds = 5000;

// Starts the file itself as a program (no shell, no arguments), in the given working folder,
// with standard input from /dev/null. Waits at most waitMilliseconds for it to end (0: does
// not wait). A program that is still running afterwards is left to run and handed back in
// stillRunning; it is reaped in the background once it ends, so no zombie process remains,
// and the caller can still end it. The program leads a process group of its own.
// stopWaiting, when given, is asked several times a second during the wait; once it answers
// true the program's whole group is told to end (SIGTERM), and killed (SIGKILL) when the
// program has not ended kEndGraceMilliseconds later; what is left of the group then is killed
// too. The call returns when the program has ended.
ProgramOutcome runProgram(const std::string& path, const std::string& workingFolder,
                          long long waitMilliseconds, const std::function<bool()>& stopWaiting = {});

}  // namespace platform
