#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/process.h"

extern char** environ;

namespace platform {

namespace {

int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Asks the program's group to end, kills what is left of it once the program has ended or the
// grace time has run out, and reaps the program. The program is reaped only after the group is
// killed: until then its id cannot be given to another process, so the kill never hits a
// stranger.
void endGroup(pid_t pid, ProgramOutcome& outcome) {
    ::kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndGraceMilliseconds);
    for (;;) {
        siginfo_t info{};
        const int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (rc == 0 && info.si_pid == pid) {
            outcome.terminated = true;
            break;
        }
        if (rc < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever the script started and left behind goes with it.
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exitCode = exitCodeOf(status);
}

}  // namespace

struct RunningProgram::State {
    std::mutex mutex;
    pid_t pid = -1;
    bool reaped = false;
    bool ending = false;  // told to end: what is left of its group is killed before it is reaped

    // Reaps the program once it has ended; the caller holds the mutex. Signals to the group
    // are sent only under the mutex and only while the program is unreaped.
    void collect() {
        if (reaped) return;
        siginfo_t info{};
        const int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (rc < 0 && errno == ECHILD) {
            reaped = true;  // no longer ours to signal
            return;
        }
        if (rc != 0 || info.si_pid != pid) return;
        if (ending) ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
    }
};

namespace {

std::shared_ptr<RunningProgram> leaveRunning(pid_t pid) {
    auto state = std::make_shared<RunningProgram::State>();
    state->pid = pid;
    try {
        // Collects the program as soon as it ends, so it never lingers as a zombie; it only
        // looks (WNOWAIT) and leaves the reaping to collect(), under the mutex.
        std::thread([state] {
            siginfo_t info{};
            while (::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            std::lock_guard<std::mutex> g(state->mutex);
            state->collect();
        }).detach();
    } catch (...) {
        // No thread to spare: the program is collected whenever it is asked about.
    }
    return std::make_shared<RunningProgram>(std::move(state));
}

}  // namespace

bool RunningProgram::running() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->collect();
    return !state_->reaped;
}

bool RunningProgram::askToEnd() {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->collect();
    if (state_->reaped) return false;
    state_->ending = true;
    ::kill(-state_->pid, SIGTERM);
    return true;
}

RunningProgram::Ending RunningProgram::finishEnding(std::chrono::steady_clock::time_point deadline) {
    Ending ending;
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        ending.wasRunning = state_->ending;
        if (!state_->ending) return ending;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            state_->collect();
            if (state_->reaped) return ending;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(-state_->pid, SIGKILL);
                ending.killed = true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Killed: it ends at once unless the kernel holds it; a program stuck there is still
    // collected later, by the background reaper.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndGraceMilliseconds);
    while (std::chrono::steady_clock::now() < bound) {
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            state_->collect();
            if (state_->reaped) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ending;
}

RunningProgram::Ending RunningProgram::end() {
    if (!askToEnd()) return Ending{};
    return finishEnding(std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndGraceMilliseconds));
}

ProgramOutcome runProgram(const std::string& path, const std::string& workingFolder,
                          long long waitMilliseconds, const std::function<bool()>& stopWaiting) {
    ProgramOutcome outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The script gets a signal mask and dispositions of its own, not the caller's.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own, so a stop can end the script and whatever it started, and a
    // terminal's Ctrl+C reaches only Strandkeep, which then ends the script itself.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return outcome;
    outcome.started = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    if (waitMilliseconds > 0) {
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                outcome.finished = true;
                outcome.exitCode = exitCodeOf(status);
                return outcome;
            }
            if (done < 0 && errno != EINTR) return outcome;
            if (std::chrono::steady_clock::now() >= deadline) break;
            if (stopWaiting && stopWaiting()) {
                outcome.cutShort = true;
                endGroup(pid, outcome);
                return outcome;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    outcome.stillRunning = leaveRunning(pid);
    return outcome;
}

}  // namespace platform
