/*
 * Tests how the tree walk deals with unusual sources. The tests cover odd file names run after
 * run, link loops, special files, dangling and followed links, paths beyond the system limit, and
 * empty or missing sources. Each builds a tree, runs a job through the fixture, and checks the
 * copied files, the warnings or errors logged, and the status level.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine/engine_fixture.h"

using namespace testing_support;

TEST_F(EngineTest, OddNamesBackUpAndSurviveTheMirrorRunAfterRun) {
    const std::string src = dir("src"), dst = dir("dst");
    // Names with a colon, a space, a newline, a leading dash, invalid UTF-8 bytes, and lengths of
    // 243 and 255 characters.
    const std::string names[] = {"C:colon", "with space", "new\nline", "-leading-dash", std::string("bad\xff\xfeutf8"),
                                 std::string(243, 'L'), std::string(255, 'M')};
    for (const auto& name : names) writeFile(src + "/" + name, name);
    JOB_t* job = addJob("names");
    addLocation(job, src, dst, true);
    for (int round = 0; round < 2; ++round) {
        LOG_t& log = run(job);
        EXPECT_EQ(log.STATUS_LEVEL, 0) << logText(log);
        for (const auto& name : names) EXPECT_EQ(readFile(dst + "/" + name), name) << name.substr(0, 20);
        // The first round copies every name; the second finds them unchanged and copies none, so
        // the mirror did not delete them in between.
        EXPECT_EQ(log.Copied, round == 0 ? std::size(names) : 0u);
    }
}

TEST_F(EngineTest, LinkLoopsAndSpecialFilesAreSkippedWithWarnings) {
    const std::string src = dir("src"), dst = dir("dst"), elsewhere = dir("elsewhere");
    mkdirs(src + "/a");
    writeFile(src + "/a/file", "f");
    // A link inside "a" that points back to "a" would make the walk recurse forever.
    ASSERT_EQ(::symlink((src + "/a").c_str(), (src + "/a/loop").c_str()), 0);
    ASSERT_EQ(::mkfifo((src + "/pipe").c_str(), 0644), 0);
    writeFile(elsewhere + "/linked", "followed");
    // A link to a folder outside the source is followed and its contents are copied.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (src + "/followed-folder").c_str()), 0);
    ASSERT_EQ(::symlink((src + "/nowhere").c_str(), (src + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((src + "/excluded-pipe").c_str(), 0644), 0);
    JOB_t* job = addJob("loops");
    exclude(addLocation(job, src, dst), src + "/excluded-pipe");
    LOG_t& log = run(job);
    const std::string text = logText(log);
    EXPECT_NE(text.find("WARNING: Skipped a folder that leads back into its own path: " + src + "/a/loop\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("WARNING: Skipped a file that is not a regular file: " + src + "/pipe\n"), std::string::npos);
    EXPECT_NE(text.find("WARNING: Unable to open file: " + src + "/dangling\n"), std::string::npos);
    EXPECT_EQ(readFile(dst + "/followed-folder/linked"), "followed");
    EXPECT_EQ(readFile(dst + "/a/file"), "f");
    EXPECT_FALSE(exists(dst + "/pipe"));
    // An excluded special file is skipped silently instead of being warned about.
    EXPECT_EQ(text.find("excluded-pipe"), std::string::npos) << "an excluded item is not reported";
    // Only warnings occur here, so the level is 1, not 2.
    EXPECT_EQ(log.STATUS_LEVEL, 1);
}

TEST_F(EngineTest, PathsLongerThanTheSystemAllowsFailWithMessages) {
    const std::string src = dir("src"), dst = dir("dst");
    // Build a tree deeper than PATH_MAX by creating each level relative to the last.
    int fd = ::open(src.c_str(), O_RDONLY | O_DIRECTORY);
    // 25 levels of 200 characters plus a slash make about 5025 characters, beyond the usual Linux
    // PATH_MAX of 4096.
    const std::string level(200, 'd');
    for (int i = 0; i < 25 && fd >= 0; ++i) {
        ::mkdirat(fd, level.c_str(), 0755);
        // Each level is opened relative to the last and the previous descriptor closed, so no full
        // path is ever built.
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
    ::close(file);
    ::close(fd);
    JOB_t* job = addJob("deep");
    addLocation(job, src, dst);
    LOG_t& log = run(job);
    EXPECT_EQ(log.STATUS_LEVEL, 2);
    // The error is expected to name the deep path, which begins with the first 200-character
    // level.
    EXPECT_NE(logText(log).find("ERROR: Unable to open directory: " + src + "/" + level), std::string::npos);
}

TEST_F(EngineTest, AnEmptySourceCopiesNothingAndCreatesNoTarget) {
    const std::string src = dir("src"), dst = dir("dst");
    JOB_t* job = addJob("empty");
    // The target folder does not exist yet, and an empty source must not create it.
    addLocation(job, src, dst + "/not-yet");
    LOG_t& log = run(job);
    EXPECT_EQ(log.Files, 0u);
    EXPECT_EQ(log.STATUS_LEVEL, 0);
    EXPECT_FALSE(exists(dst + "/not-yet"));

    // A second location with a missing source is added to the same job, which turns its run into
    // an error.
    addLocation(job, src + "/missing", dst);
    LOG_t& missing = run(job);
    EXPECT_NE(logText(missing).find("ERROR: Unable to open directory: " + src + "/missing/\n"), std::string::npos);
}
