/*
 * Helpers the tests share: folders made inside the sandbox, whole-file reads and writes, polling
 * waits, sorted folder listings, time-zone and local-time setup, and running a body in a forked
 * child as user 65534. Folders are built from sandboxRoot, so makeSandbox must have run first.
 */
#include "tests/common/test_support.h"

#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

std::string freshFolder(const std::string& hint) {
    static std::atomic<int> counter{0};
    // The atomic counter keeps names unique even across threads: with hint "a" the first call
    // gives <root>/work/a-1, the next a-2.
    const std::string path = sandboxRoot() + "/work/" + hint + "-" + std::to_string(++counter);
    std::string prefix;
    // Each prefix ending before a slash, and then the full path, is made in turn, and mkdir
    // failing on an existing folder is ignored; starting at 1 skips the empty prefix before the
    // leading slash. The final chmod sets 0777 because mkdir's mode is narrowed by the umask.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            prefix = path.substr(0, i);
            ::mkdir(prefix.c_str(), 0755);
        }
    }
    ::chmod(path.c_str(), 0777);
    return path;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string freshUnprivilegedHome() {
    const std::string home = freshFolder("user-home");
    // When chown fails, as it does for a non-root process, the folder is returned as freshFolder
    // left it.
    if (::chown(home.c_str(), 65534, 65534) != 0) return home;
    ::chmod(home.c_str(), 0700);
    return home;
}

void useHome(const std::string& home) {
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
}

std::string writeScript(const std::string& folder, const std::string& name, const std::string& body) {
    const std::string path = folder + "/" + name;
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the clock, so it is tried at least once even with a zero
    // limit, then every 2 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool waitForPath(const std::string& path) {
    return waitUntil([&] { return exists(path); });
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing or unreadable folder sets error instead of throwing, giving an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void setTimeZone(const std::string& tz) {
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
}

int runUnprivileged(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0) {
            // Supplementary groups and the group go first and the user id last, since after
            // setresuid the child could no longer change them. 255 is the failure code, so a body
            // that returns 255 is reported as -1 too.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(255);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm f{};
    // mktime wants years counted from 1900 and months from 0, and tm_isdst -1 lets it decide
    // daylight saving; for 19 January 2019, tm_year is 119 and tm_mon is 0.
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = second;
    f.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&f));
}

}  // namespace testing_support
