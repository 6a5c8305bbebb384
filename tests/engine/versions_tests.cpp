/*
 * Tests the versions area, where a backup's earlier contents are kept when a copy replaces them or
 * a mirror deletes them. Helpers set file times, count text occurrences and read back kept
 * versions by listing and opening them through VersionsArea. The tests check the version limit and
 * newest-first order, the logging of kept versions, the absence of any area when versions are off,
 * and that the area is never copied, counted or reached through links. A last test checks the
 * format of version ids and that they keep sorting forward when the clock goes back.
 */
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "engine/versions_area.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

// Sets both access and modification time to whole seconds, so each run sees a distinct, known
// write time.
void setMtime(const std::string& path, long seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

// The contents of a path's kept versions, newest first.
std::vector<std::string> keptContents(const std::string& target, const std::string& relative) {
    engine::VersionsArea area(target + "/", "", 100);
    std::vector<std::string> contents;
    for (const engine::VersionInfo& version : area.list(relative)) {
        platform::FileHandle file;
        if (!area.open(relative, version.Id, file)) continue;
        // Each version is read whole at offset 0 using its recorded Size; a short read becomes "?"
        // so the comparison fails visibly.
        std::string text(version.Size, '\0');
        if (::pread(file.descriptor(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) text = "?";
        contents.push_back(text);
    }
    return contents;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Searching from at + 1 also counts overlapping occurrences.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(EngineTest, AFileChangedThreeTimesKeepsItsNewestVersionsUpToTheLimit) {
    struct Case {
        int limit;
        std::vector<std::string> kept;  // newest first
    };
    // Four runs write "one", "two!", "three" and "four4"; each run after the first keeps the
    // previous backup as a version. That gives three versions, "one", "two!" and "three". A limit
    // of 1 keeps only "three", a limit of 2 keeps "three" and "two!", and a limit of 5 keeps all
    // three.
    for (const Case& c : {Case{1, {"three"}}, Case{2, {"three", "two!"}}, Case{5, {"three", "two!", "one"}}}) {
        SCOPED_TRACE(c.limit);
        const std::string src = dir("src"), dst = dir("dst");
        JOB_t* job = addJob("versions");
        addLocation(job, src, dst)->FILE_VERSIONS = c.limit;
        const char* contents[] = {"one", "two!", "three", "four4"};
        for (int i = 0; i < 4; ++i) {
            writeFile(src + "/a.txt", contents[i]);
            // Write times step by 100 seconds: 1600000000, 1600000100, 1600000200, 1600000300.
            setMtime(src + "/a.txt", 1600000000 + i * 100);
            LOG_t& log = run(job);
            EXPECT_EQ(log.STATUS_LEVEL, 0) << logText(log);
            // The first run has no earlier backup, so it logs no kept version; each later run logs
            // exactly one.
            EXPECT_EQ(count(logText(log), "Version kept: " + dst + "/a.txt\n"), i == 0 ? 0u : 1u);
        }
        EXPECT_EQ(readFile(dst + "/a.txt"), "four4");
        EXPECT_EQ(keptContents(dst, "a.txt"), c.kept);
        // Each version keeps the times its backup had.
        engine::VersionsArea area(dst + "/", "", c.limit);
        // The newest kept version is "three", written in run i = 2, so it carries 1600000000 + 2 *
        // 100.
        EXPECT_EQ(area.list("a.txt").front().LastWriteSeconds, 1600000200);
    }
}

TEST_F(EngineTest, WithoutVersionsARunBehavesAndLogsAsBefore) {
    const std::string src = dir("src"), dst = dir("dst");
    JOB_t* job = addJob("plain");
    addLocation(job, src, dst, true);
    writeFile(src + "/a.txt", "one");
    writeFile(src + "/b.txt", "b");
    run(job);
    writeFile(src + "/a.txt", "two!");
    ::unlink((src + "/b.txt").c_str());
    LOG_t& log = run(job);
    const std::string text = logText(log);
    EXPECT_EQ(text.find("Version kept"), std::string::npos);
    EXPECT_NE(text.find("Delete:\t" + dst + "/b.txt\n"), std::string::npos);
    // With FILE_VERSIONS left at 0, no versions folder is created at all.
    EXPECT_FALSE(exists(dst + "/" + engine::kVersionsFolderName));
    EXPECT_EQ(listFolder(dst), std::vector<std::string>{"a.txt"});
}

TEST_F(EngineTest, AMirrorDeletionKeepsFilesAndTheFilesOfAFolderAsVersions) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/gone");
    mkdirs(src + "/gone/deep");
    writeFile(src + "/gone/a", "a");
    writeFile(src + "/gone/deep/b", "b");
    writeFile(src + "/removed", "r");
    writeFile(src + "/kept", "k");
    JOB_t* job = addJob("mirror");
    addLocation(job, src, dst, true)->FILE_VERSIONS = 3;
    run(job);
    ::unlink((src + "/gone/a").c_str());
    ::unlink((src + "/gone/deep/b").c_str());
    ::rmdir((src + "/gone/deep").c_str());
    ::rmdir((src + "/gone").c_str());
    ::unlink((src + "/removed").c_str());
    LOG_t& log = run(job);
    EXPECT_EQ(log.STATUS_LEVEL, 0) << logText(log);
    // The deleted folder and file survive only as versions; the target's top level holds the area
    // and "kept".
    EXPECT_EQ(listFolder(dst), (std::vector<std::string>{engine::kVersionsFolderName, "kept"}));
    EXPECT_EQ(keptContents(dst, "gone/a"), std::vector<std::string>{"a"});
    EXPECT_EQ(keptContents(dst, "gone/deep/b"), std::vector<std::string>{"b"});
    EXPECT_EQ(keptContents(dst, "removed"), std::vector<std::string>{"r"});
    const std::string text = logText(log);
    const std::string sync = text.substr(text.find("[File Sync]\n"));
    // Each line must appear exactly once: the folder's deletion as one line, and every file it
    // held as its own kept version.
    for (const std::string& line : {"Delete:\t" + dst + "/gone\n", "Version kept: " + dst + "/gone/a\n",
                                    "Version kept: " + dst + "/gone/deep/b\n", "Delete:\t" + dst + "/removed\n",
                                    "Version kept: " + dst + "/removed\n"})
        EXPECT_EQ(count(sync, line), 1u) << line << text;
}

TEST_F(EngineTest, TheVersionsAreaIsNeverMirroredCopiedOrCounted) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/a.txt", "one");
    JOB_t* job = addJob("area");
    LOCATION_t* location = addLocation(job, src, dst, true, "daily/");
    location->FILE_VERSIONS = 2;
    run(job);
    writeFile(src + "/a.txt", "two!");
    LOG_t& second = run(job);
    // The area's kept copy of a.txt lies under the target, yet it is not counted as a file.
    EXPECT_EQ(second.Files, 1u) << "only the source's file is counted";
    const std::string area = dst + "/daily/" + engine::kVersionsFolderName;
    ASSERT_TRUE(exists(area + "/a.txt"));

    // A source item of the area's name is not copied into it.
    mkdirs(src + "/" + engine::kVersionsFolderName);
    writeFile(src + "/" + engine::kVersionsFolderName + "/a.txt", "intruder");
    LOG_t& third = run(job);
    // Level 1 marks warnings, raised here by the source item that uses the area's name.
    EXPECT_EQ(third.STATUS_LEVEL, 1);
    EXPECT_NE(logText(third).find("WARNING: Skipped an item whose name the versions of the backup use: " + src + "/" +
                                  engine::kVersionsFolderName),
              std::string::npos);
    // The intruder's a.txt is not added as a version; only the one kept in the second run remains.
    EXPECT_EQ(listFolder(area + "/a.txt").size(), 1u);
    EXPECT_EQ(third.Files, 1u);
    ::unlink((src + "/" + engine::kVersionsFolderName + "/a.txt").c_str());
    ::rmdir((src + "/" + engine::kVersionsFolderName).c_str());

    // Turned off, the mirror still leaves the kept versions alone.
    location->FILE_VERSIONS = 0;
    LOG_t& off = run(job);
    EXPECT_EQ(off.STATUS_LEVEL, 0) << logText(off);
    EXPECT_TRUE(exists(area + "/a.txt"));
    EXPECT_EQ(logText(off).find(engine::kVersionsFolderName), std::string::npos);
}

TEST_F(EngineTest, ALinkPlantedInTheVersionsAreaIsNeverFollowed) {
    struct Case {
        std::string name;
        std::string link;  // below the target, where the link is planted
    };
    // The link replaces either the area itself or the folder that would hold a.txt's versions.
    for (const Case& c : {Case{"the area itself", engine::kVersionsFolderName},
                          Case{"the path's folder", std::string(engine::kVersionsFolderName) + "/a.txt"}}) {
        SCOPED_TRACE(c.name);
        const std::string src = dir("src"), dst = dir("dst"), outside = dir("outside");
        writeFile(src + "/a.txt", "one");
        JOB_t* job = addJob("links");
        addLocation(job, src, dst)->FILE_VERSIONS = 2;
        run(job);
        // In the second case the area folder must exist before a link can be planted inside it.
        if (c.link != engine::kVersionsFolderName) mkdirs(dst + "/" + engine::kVersionsFolderName);
        ASSERT_EQ(::symlink(outside.c_str(), (dst + "/" + c.link).c_str()), 0);
        writeFile(src + "/a.txt", "two!");
        LOG_t& log = run(job);
        // When a version cannot be kept, the copy is not made either: the run reports an error and
        // the old backup stays.
        EXPECT_EQ(log.STATUS_LEVEL, 2);
        EXPECT_NE(logText(log).find("ERROR: Unable to keep the earlier version, the backup was left as it was: "),
                  std::string::npos);
        EXPECT_EQ(readFile(dst + "/a.txt"), "one") << "the backup is not replaced while its version cannot be kept";
        // Nothing may be written through the link into the outside folder.
        EXPECT_TRUE(listFolder(outside).empty());
    }
}

TEST_F(EngineTest, VersionIdsSortByAgeEvenWhenTheClockGoesBack) {
    EXPECT_TRUE(engine::IsVersionId(engine::VersionIdFor(1600000000, 5)));
    // Seconds become a date and time, and the second argument becomes nine fractional digits.
    EXPECT_EQ(engine::VersionIdFor(1600000000, 5), "20200913-122640.000000005");
    // Each bad id breaks the format in one place: eight fractional digits, an underscore
    // separator, or a letter where a digit belongs.
    for (const std::string bad : {"20200913-122640.00000000", "20200913_122640.000000005", "a0200913-122640.000000005"})
        EXPECT_FALSE(engine::IsVersionId(bad)) << bad;
    // A version kept "in the future" (a clock set back since): the next one still sorts after it.
    const std::string dst = dir("dst");
    mkdirs(dst + "/" + engine::kVersionsFolderName);
    mkdirs(dst + "/" + engine::kVersionsFolderName + "/f");
    // An id far later than the current time stands for a version kept before the clock was set
    // back.
    const std::string future = "29991231-235959.999999999";
    writeFile(dst + "/" + engine::kVersionsFolderName + "/f/" + future, "old");
    writeFile(dst + "/f", "newer");
    engine::VersionsArea area(dst + "/", "", 1);
    platform::FolderHandle root;
    ASSERT_TRUE(root.open(dst + "/"));
    // Keeping with a limit of 1 must give the new version an id above the future one, so that the
    // new one is treated as newest and the "old" one is dropped by the limit.
    ASSERT_TRUE(area.keep(root, "f", "f", false));
    EXPECT_GT(area.lastId(), future);
    EXPECT_EQ(keptContents(dst, "f"), std::vector<std::string>{"newer"});
}
