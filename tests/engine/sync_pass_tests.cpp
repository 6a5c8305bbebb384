/*
 * Tests the mirror pass that follows each copy, in which target items the source no longer holds
 * are deleted. Each test builds source and target trees with the fixture's file helpers, adds a
 * job and its locations, and runs it once or more. It then checks which paths survive, what the
 * "[File Sync]" section of the run log lists, and the log's status level and counters. The tests
 * cover exclusions and target structure, unreadable sources, links, nested folders and a stop
 * requested part way through.
 */
#include <unistd.h>

#include "engine/sync_pass.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

TEST_F(EngineTest, MirrorDeletesWhatTheSourceLostAndLogsTopItemsOnly) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/gone");
    writeFile(src + "/gone/a", "a");
    writeFile(src + "/gone/b", "b");
    writeFile(src + "/kept", "k");
    writeFile(src + "/removed", "r");
    JOB_t* job = addJob("mirror");
    addLocation(job, src, dst, true);
    // The first run fills the target, so the second run has orphans to mirror away.
    run(job);
    ASSERT_TRUE(exists(dst + "/gone/a"));

    ::unlink((src + "/gone/a").c_str());
    ::unlink((src + "/gone/b").c_str());
    ::rmdir((src + "/gone").c_str());
    ::unlink((src + "/removed").c_str());
    // A leftover file that the source never held counts as an orphan like any other, so the mirror
    // is expected to remove it.
    writeFile(dst + "/kept.tmp_2011.tmp", "leftover");
    LOG_t& log = run(job);
    EXPECT_FALSE(exists(dst + "/gone"));
    EXPECT_FALSE(exists(dst + "/removed"));
    EXPECT_FALSE(exists(dst + "/kept.tmp_2011.tmp"));
    EXPECT_TRUE(exists(dst + "/kept"));
    const std::string text = logText(log);
    // 12 is the length of "[File Sync]\n", so sync starts just after that header line.
    const std::string sync = text.substr(text.find("[File Sync]\n") + 12);
    EXPECT_NE(sync.find("Delete:\t" + dst + "/gone\n"), std::string::npos);
    EXPECT_NE(sync.find("Delete:\t" + dst + "/removed\n"), std::string::npos);
    // A deleted folder is logged once as a whole; the files it held are not listed one by one.
    EXPECT_EQ(sync.find("/gone/a"), std::string::npos);
    EXPECT_EQ(log.STATUS_LEVEL, 0);
    // After the deletions the source holds only "kept", so Files is 1.
    EXPECT_EQ(log.Files, 1u) << "deletions do not change the counters";
}

TEST_F(EngineTest, MirrorRespectsItsOptionStructureAndExclusions) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(dst + "/outside-structure", "o");
    mkdirs(dst + "/daily");
    writeFile(dst + "/daily/orphan", "x");
    writeFile(dst + "/daily/excluded-orphan", "x");
    writeFile(src + "/excluded-but-present", "p");
    writeFile(dst + "/daily/excluded-but-present", "p-old");
    JOB_t* job = addJob("structure");
    // The last argument puts this location's copies under "daily/" in the target, so the mirror
    // should only touch that subfolder.
    LOCATION_t* location = addLocation(job, src, dst, true, "daily/");
    // Exclusions can name a target path, which shields an orphan from deletion.
    exclude(location, dst + "/daily/excluded-orphan");
    // Excluding a source item keeps it from being copied, and its stale copy in the target is left
    // alone as well: it still reads "p-old".
    exclude(location, src + "/excluded-but-present");
    // An empty source is treated as unreadable and deletes nothing, so one file keeps the mirror
    // active.
    writeFile(src + "/placeholder", "so the source is not empty");
    run(job);
    EXPECT_TRUE(exists(dst + "/outside-structure"));
    EXPECT_FALSE(exists(dst + "/daily/orphan"));
    EXPECT_TRUE(exists(dst + "/daily/excluded-orphan"));
    EXPECT_EQ(readFile(dst + "/daily/excluded-but-present"), "p-old");

    // With REMOVE_TARGETS off the same location copies but never deletes.
    location->REMOVE_TARGETS = false;
    writeFile(dst + "/daily/another-orphan", "x");
    run(job);
    EXPECT_TRUE(exists(dst + "/daily/another-orphan"));
}

TEST_F(EngineTest, MirrorDeletesNothingForASourceThatCannotBeRead) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(dst + "/precious", "backup");
    JOB_t* job = addJob("unmounted");
    // Both locations share one target, and neither of them may delete "precious".
    addLocation(job, src + "/missing", dst, true);  // a source root that does not exist
    addLocation(job, src, dst, true);               // a source that lists empty, like an unmounted drive
    LOG_t& log = run(job);
    EXPECT_TRUE(exists(dst + "/precious"));
    const std::string text = logText(log);
    EXPECT_NE(text.find("ERROR: Unable to open directory: " + src + "/missing/\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR: Unable to open directory: " + src + "/\n"), std::string::npos);
    // Status level 2 marks errors; the two unreadable sources set it.
    EXPECT_EQ(log.STATUS_LEVEL, 2);
}

TEST_F(EngineTest, MirrorRemovesLinksAsLinksAndNeverReachesOutside) {
    const std::string src = dir("src"), dst = dir("dst"), outside = dir("outside");
    writeFile(outside + "/precious", "keep me");
    mkdirs(outside + "/folder");
    writeFile(outside + "/folder/deep", "keep me too");
    writeFile(src + "/real", "r");
    // Links in the target point outside it; the test expects them removed as links, never followed
    // into the folder they name.
    ASSERT_EQ(::symlink(outside.c_str(), (dst + "/link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/precious").c_str(), (dst + "/link-to-file").c_str()), 0);
    JOB_t* job = addJob("links");
    addLocation(job, src, dst, true);
    run(job);
    EXPECT_FALSE(exists(dst + "/link-to-folder"));
    EXPECT_FALSE(exists(dst + "/link-to-file"));
    EXPECT_EQ(readFile(outside + "/precious"), "keep me");
    EXPECT_EQ(readFile(outside + "/folder/deep"), "keep me too");
}

TEST_F(EngineTest, FoldersThatContainEachOtherAreRefused) {
    const std::string src = dir("src");
    writeFile(src + "/file", "x");
    JOB_t* job = addJob("inside");
    // A target inside its source would copy into itself, so the run refuses the location and
    // creates nothing.
    addLocation(job, src, src + "/backup");
    LOG_t& log = run(job);
    EXPECT_FALSE(exists(src + "/backup"));
    EXPECT_NE(logText(log).find("ERROR: The target folder lies inside its source folder: " + src + "/backup/"),
              std::string::npos);

    // Excluding the target folder makes the same location sound.
    exclude(job->Locations[0].get(), src + "/backup");
    // Once the target folder is excluded from the source the same location runs cleanly and copies
    // "file" into it.
    LOG_t& fine = run(job);
    EXPECT_EQ(fine.STATUS_LEVEL, 0);
    EXPECT_EQ(readFile(src + "/backup/file"), "x");

    // A mirror whose target holds its source would delete the source itself.
    const std::string parent = dir("parent");
    mkdirs(parent + "/photos");
    writeFile(parent + "/photos/p.jpg", "photo");
    JOB_t* flat = addJob("flatten");
    // Here the source is a subfolder of the target, so mirroring the target would delete the
    // source.
    addLocation(flat, parent + "/photos", parent, true);
    LOG_t& refused = run(flat);
    EXPECT_EQ(readFile(parent + "/photos/p.jpg"), "photo");
    EXPECT_NE(logText(refused).find("ERROR: The source folder lies inside its target folder, nothing is deleted: " +
                                    parent + "/photos/\n"),
              std::string::npos);
}

TEST_F(EngineTest, AStopRequestDuringTheMirrorEndsItBeforeTheNextEntry) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/keep", "k");
    for (int i = 0; i < 10; ++i) writeFile(dst + "/orphan" + std::to_string(i), "o");
    JOB_t* job = addJob("stopped mirror");
    addLocation(job, src, dst, true);
    // Stops after four entries: the copy's one file, then three entries of the mirror.
    engine_test::StopAfter stop(model.get(), job, 1 + 3);  // the copy's one entry, then three of the mirror
    model->SetJobState(*job, STARTING);
    // RunJob is called directly instead of through run, so that the stop object can be passed.
    engine::RunJob(*model, *job, &stop);
    int left = 0;
    for (int i = 0; i < 10; ++i) left += exists(dst + "/orphan" + std::to_string(i)) ? 1 : 0;
    // Three mirror entries delete two or three of the ten orphans, depending on whether "keep" is
    // among them, so 7 or 8 remain.
    EXPECT_GE(left, 7);
    EXPECT_LE(left, 8);
    // A stopped job returns to IDLE and still writes exactly one log.
    EXPECT_EQ(job->State, IDLE);
    EXPECT_EQ(job->Logs.size(), 1u);
}

// SourcePathFor strips TARGET plus TARGET_STRUCTURE ("/mnt/backup/daily/") from the entry's folder
// and puts SOURCE in its place: "sub/" becomes "/data/sub/", then the name is appended.
TEST_F(EngineTest, SourcePathForInvertsTargetPathFor) {
    LOCATION_t location;
    location.SOURCE = "/data/";
    location.TARGET = "/mnt/backup/";
    location.TARGET_STRUCTURE = "daily/";
    FileFolder_t entry;
    entry.Folder = std::make_shared<const std::string>("/mnt/backup/daily/sub/");
    entry.Name = "a.txt";
    EXPECT_EQ(engine::SourcePathFor(location, entry), "/data/sub/a.txt");
}
