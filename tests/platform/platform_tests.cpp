/*
 * Checks the platform layer against the real file system and real processes, each test working in
 * folders from freshFolder. It covers tree removal with symbolic links, file-time conversion,
 * chunked copying with a stop callback, the refusal to read a FIFO, running programs with
 * timeouts, and the per-user lock file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/folder_reader.h"
#include "platform/process.h"
#include "platform/user_lock.h"
#include "tests/common/test_support.h"

using namespace testing_support;

// The tree holds a link to an outside folder and a link to an outside file. Removal must delete
// the links themselves, and the outside file must keep its content.
TEST(FolderTreeRemoval, RemovesLinksAsLinksAndNeverTouchesTheirTargets) {
    const std::string outside = freshFolder("outside");
    writeFile(outside + "/keep.txt", "precious");
    const std::string tree = freshFolder("tree");
    ::mkdir((tree + "/sub").c_str(), 0755);
    writeFile(tree + "/sub/a.txt", "a");
    ASSERT_EQ(::symlink(outside.c_str(), (tree + "/sub/link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/keep.txt").c_str(), (tree + "/link-to-file").c_str()), 0);

    EXPECT_TRUE(platform::removeFolderTree(tree + "/"));
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "precious");
}

// When the path given is itself a link to a folder, removal fails and the target is left in place.
TEST(FolderTreeRemoval, ALinkGivenAsTheFolderIsNotFollowed) {
    const std::string outside = freshFolder("outside");
    writeFile(outside + "/keep.txt", "precious");
    const std::string link = freshFolder("links") + "/link";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    EXPECT_FALSE(platform::removeFolderTree(link));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
}

// One second adds 10,000,000 units. 123,456,789 ns divided by 100 gives 1,234,567, with the
// remaining 89 ns dropped. Zero maps to the count for the Unix epoch itself.
TEST(FileTimes, ConvertToHundredNanosecondsSince1601) {
    EXPECT_EQ(platform::toFileTime(0, 0), 116444736000000000ULL);
    EXPECT_EQ(platform::toFileTime(1, 123456789), 116444736000000000ULL + 10000000ULL + 1234567ULL);
}

TEST(FileCopy, CopiesEveryByteAndStopsWhenAsked) {
    const std::string dir = freshFolder("copy");
    // 3017 bytes copied in chunks of 1000: three full chunks and one of 17.
    std::string data(3 * 1000 + 17, 'x');
    // i * 31 truncated to a char makes neighbouring bytes differ, so a chunk written in the wrong
    // place would show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
    writeFile(dir + "/src", data);
    platform::FileHandle in, out;
    ASSERT_TRUE(in.openForReading(dir + "/src"));
    platform::FileHandle::Info whole;
    ASSERT_TRUE(in.info(whole));
    ASSERT_TRUE(out.createNew(dir + "/dst", 0600));
    // A callback that always returns false never stops the copy; its byte-count argument is
    // unused.
    const auto result = platform::copyFileData(in, out, whole, 1000, [](std::uint64_t) { return false; });
    out.close();
    EXPECT_EQ(result.bytesRead, data.size());
    EXPECT_FALSE(result.writeFailed);
    EXPECT_EQ(readFile(dir + "/dst"), data);

    platform::FileHandle in2, out2;
    ASSERT_TRUE(in2.openForReading(dir + "/src"));
    ASSERT_TRUE(out2.createNew(dir + "/dst2", 0600));
    int chunks = 0;
    // The third call returns true; by then the copy must report 2000 bytes read and stopped set.
    const auto stopped = platform::copyFileData(in2, out2, whole, 1000, [&](std::uint64_t) { return ++chunks > 2; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.bytesRead, 2000u);
}

TEST(FileCopy, AFifoIsNeverOpenedForReading) {
    const std::string fifo = freshFolder("fifo") + "/pipe";
    // With no writer, opening a FIFO for reading would normally block; openForReading must refuse
    // it at once.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    platform::FileHandle in;
    EXPECT_FALSE(in.openForReading(fifo));  // and does not block
}

TEST(Programs, ExitCodesTimeoutsAndFilesThatCannotStart) {
    const std::string dir = freshFolder("scripts");
    writeFile(dir + "/ok.sh", "#!/bin/sh\npwd > where.txt\nexit 0\n");
    writeFile(dir + "/fail.sh", "#!/bin/sh\nexit 3\n");
    writeFile(dir + "/slow.sh", "#!/bin/sh\nsleep 5\n");
    writeFile(dir + "/plain.txt", "not a program\n");
    // plain.txt keeps no execute bit, so running it must fail to start.
    for (const char* name : {"/ok.sh", "/fail.sh", "/slow.sh"}) ::chmod((dir + name).c_str(), 0755);

    auto ok = platform::runProgram(dir + "/ok.sh", dir + "/", 5000);
    EXPECT_TRUE(ok.started && ok.finished);
    EXPECT_EQ(ok.exitCode, 0);
    // pwd prints the folder without the trailing slash passed to runProgram.
    EXPECT_EQ(readFile(dir + "/where.txt"), dir + "\n");  // runs in its own folder

    auto fail = platform::runProgram(dir + "/fail.sh", dir + "/", 5000);
    EXPECT_TRUE(fail.finished);
    EXPECT_EQ(fail.exitCode, 3);

    // A 200 ms limit against a five-second sleep: the program starts but does not finish in time.
    auto slow = platform::runProgram(dir + "/slow.sh", dir + "/", 200);
    EXPECT_TRUE(slow.started);
    EXPECT_FALSE(slow.finished);

    // A file that is not executable and a missing file both report started as false.
    EXPECT_FALSE(platform::runProgram(dir + "/plain.txt", dir + "/", 1000).started);
    EXPECT_FALSE(platform::runProgram(dir + "/missing.sh", dir + "/", 1000).started);
}

TEST(UserLockFile, SecondHolderIsRefusedUntilTheFirstReleases) {
    const std::string path = freshFolder("lock") + "/strandkeep.lock";
    platform::UserLock first, second;
    bool busy = false;
    // busy is only checked after the second holder is refused, where it must be true.
    ASSERT_TRUE(first.tryAcquire(path, busy));
    EXPECT_FALSE(second.tryAcquire(path, busy));
    EXPECT_TRUE(busy);
    first.release();
    EXPECT_TRUE(second.tryAcquire(path, busy));
}
