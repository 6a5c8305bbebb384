#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

// A program we no longer wait for is still our child; a detached thread collects its exit
// status so it never lingers as a zombie.
void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to spare: the process is reaped when this program ends.
    }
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
    reapInBackground(pid);
    return outcome;
}

}  // namespace platform
