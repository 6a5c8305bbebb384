#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// The private folder this test process works in (HOME, XDG_* and TMPDIR lie inside it).
const std::string& sandboxRoot();
// Makes that folder (named from prefix, in $TMPDIR or /tmp) and points HOME, XDG_* and TMPDIR
// into it; false when it cannot be made. removeSandbox deletes it with everything in it.
bool makeSandbox(const std::string& prefix);
void removeSandbox();

// A new empty folder inside the sandbox, readable by every user (so a subject run as an
// unprivileged user can reach it). No trailing separator.
std::string freshFolder(const std::string& hint);

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// An executable shell script folder/name running body; its path.
std::string writeScript(const std::string& folder, const std::string& name, const std::string& body);
// Polls until the condition holds (true) or the limit passes (false). Generous: a loaded
// machine or a sanitizer build must not fail a test that waits for something to happen.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60));
bool waitForPath(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> listFolder(const std::string& path);
// Sets TZ and makes the C library read it again.
void setTimeZone(const std::string& tz);

// Runs body in a child process as the unprivileged user 65534 and returns its exit code.
// Returns -1 (and the test should skip) when no unprivileged user can be had: a test of
// permissions proves nothing when its subject runs as root.
int runUnprivileged(const std::function<int()>& body);
// A fresh home folder owned by that unprivileged user, private to it.
std::string freshUnprivilegedHome();
// Inside such a child: HOME is the folder, and the data and settings folders follow from it.
void useHome(const std::string& home);

// A local time value from its fields, daylight saving decided for that date.
std::int64_t localTime(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace testing_support
