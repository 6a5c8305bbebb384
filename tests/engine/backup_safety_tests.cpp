// Faults that would lose or falsify backups, each on a small real tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "engine/location_guard.h"
#include "engine/sync_pass.h"
#include "engine/walk.h"
#include "platform/file_handle.h"
#include "platform/folder_handle.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

// Sets access and modification time alike, to the nanosecond; AT_SYMLINK_NOFOLLOW gives a link at
// path the times itself rather than its target.
void setTime(const std::string& path, long seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Collects names that end in the 13-character suffix ".tmp_2011.tmp" with something before it;
// "f1.tmp_2011.tmp", 15 characters, is compared from index 2, and a bare suffix is not counted.
std::vector<std::string> temporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : listFolder(folder))
        if (name.size() > 13 && name.compare(name.size() - 13, 13, ".tmp_2011.tmp") == 0) found.push_back(name);
    return found;
}

}  // namespace

// The first run, with full rights, backs everything up. Then the source folders are closed to
// other users: 0700 so closed cannot even be listed, 0744 so listable can be read but its entries
// not examined without search permission. The unprivileged second run must keep both backups,
// still delete the orphan it can judge, and end with a nonzero status.
TEST_F(EngineTest, MirrorKeepsBackupsOfSourcesItCannotExamine) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/closed");  // cannot be opened at all
    writeFile(src + "/closed/a", "a");
    mkdirs(src + "/listable");  // lists, but its entries cannot be examined
    writeFile(src + "/listable/b", "b");
    writeFile(src + "/kept", "k");
    JOB_t* job = addJob("unreadable");
    addLocation(job, src, dst, true);
    run(job);
    ASSERT_TRUE(exists(dst + "/closed/a"));
    writeFile(dst + "/orphan", "gone from the source");
    ::chmod((src + "/closed").c_str(), 0700);
    ::chmod((src + "/listable").c_str(), 0744);
    // The target and its folders are opened to everyone, so only the source limits the
    // unprivileged run.
    for (const char* folder : {"", "/closed", "/listable"}) ::chmod((dst + folder).c_str(), 0777);
    openCatalogueToEveryone();
    // The checks are folded into a return code, 0 when all hold, and the log is printed when one
    // fails; a negative result means there was no user to run as.
    const int result = runUnprivileged([&] {
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job);
        const LOG_t& log = *job->Logs.front();
        const bool ok = exists(dst + "/closed/a") && exists(dst + "/listable/b") && !exists(dst + "/orphan") &&
                        log.STATUS_LEVEL != 0;
        if (!ok) fprintf(stderr, "%s\n", logText(log).c_str());
        return ok ? 0 : 1;
    });
    if (result < 0) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 0);
}

// dst/docs is a link to outside, standing where the source's docs folder belongs: the run must
// write nothing there, log the link and end with status 2.
TEST_F(EngineTest, NothingIsWrittenOrDeletedThroughALinkInTheTarget) {
    const std::string src = dir("src"), dst = dir("dst"), outside = dir("outside");
    mkdirs(src + "/docs");
    writeFile(src + "/docs/letter", "from the source");
    writeFile(outside + "/letter", "not part of any backup");
    ASSERT_EQ(::symlink(outside.c_str(), (dst + "/docs").c_str()), 0);
    JOB_t* job = addJob("planted link");
    addLocation(job, src, dst);
    LOG_t& log = run(job);
    EXPECT_EQ(readFile(outside + "/letter"), "not part of any backup");
    EXPECT_EQ(listFolder(outside), std::vector<std::string>{"letter"});
    EXPECT_TRUE(contains(logText(log),
                         "ERROR: A link stands where a target folder belongs, nothing is written through it: " + dst +
                             "/docs\n"));
    EXPECT_EQ(log.STATUS_LEVEL, 2);

    // A folder swapped for a link between the mirror's walk and its deletions.
    const std::string src2 = dir("src"), dst2 = dir("dst");
    // Second case: the walk of dst2 runs first, then old is replaced by a link to outside, then
    // the sync pass works from what the walk recorded; the hand-built JobRun with its own
    // CurrentLog lets the two passes be called apart.
    writeFile(src2 + "/placeholder", "p");
    mkdirs(dst2 + "/old");
    writeFile(dst2 + "/old/victim", "backup");
    writeFile(outside + "/victim", "outside");
    JOB_t* mirror = addJob("swapped");
    LOCATION_t* location = addLocation(mirror, src2, dst2, true);
    engine::JobRun jobRun;
    jobRun.Job = mirror;
    jobRun.Owner = model.get();
    mirror->CurrentLog = std::make_unique<LOG_t>();
    engine::WalkFolder(jobRun, dst2 + "/", *location, engine::LinkPolicy::Leaf);
    ::unlink((dst2 + "/old/victim").c_str());
    ::rmdir((dst2 + "/old").c_str());
    ASSERT_EQ(::symlink(outside.c_str(), (dst2 + "/old").c_str()), 0);
    // The walk recorded old/ and old/victim; only the link itself may go.
    location->Entries.erase(location->Entries.begin());
    engine::SyncLocation(jobRun, *location);
    // The sync must not follow old into outside, so outside/victim keeps its content.
    EXPECT_EQ(readFile(outside + "/victim"), "outside");
}

// Twenty plain names and twenty with the temporary suffix make 40 copies; the second run copies
// none, so the lookalikes are neither taken for leftovers nor copied again.
TEST_F(EngineTest, SourceNamesThatLookLikeTemporaryFilesBackUpLikeAnyOther) {
    const std::string src = dir("src"), dst = dir("dst");
    for (int i = 0; i < 20; ++i) {
        writeFile(src + "/f" + std::to_string(i), "plain " + std::to_string(i));
        writeFile(src + "/f" + std::to_string(i) + ".tmp_2011.tmp", "lookalike " + std::to_string(i));
    }
    JOB_t* job = addJob("lookalikes");
    addLocation(job, src, dst, true);
    LOG_t& log = run(job);
    EXPECT_EQ(log.Copied, 40u);
    EXPECT_EQ(listFolder(dst), listFolder(src));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(readFile(dst + "/f" + std::to_string(i)), "plain " + std::to_string(i));
        EXPECT_EQ(readFile(dst + "/f" + std::to_string(i) + ".tmp_2011.tmp"), "lookalike " + std::to_string(i));
    }
    EXPECT_EQ(run(job).Copied, 0u);
    EXPECT_EQ(listFolder(dst), listFolder(src));
}

// The excluded path a|b shares its start with a|b|c and its first part with a, yet only a|b and
// what is in it stay out of the backup.
TEST_F(EngineTest, AnExclusionNeverReachesPastItsOwnName) {
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/a|b");
    writeFile(src + "/a|b/x", "excluded");
    mkdirs(src + "/a");
    writeFile(src + "/a/y", "included");
    writeFile(src + "/a|b|c", "included too");
    JOB_t* job = addJob("bar");
    LOCATION_t* location = addLocation(job, src, dst);
    exclude(location, src + "/a|b");
    run(job);
    EXPECT_EQ(readFile(dst + "/a/y"), "included");
    EXPECT_EQ(readFile(dst + "/a|b|c"), "included too");
    EXPECT_FALSE(exists(dst + "/a|b"));
}

TEST_F(EngineTest, TimesAreComparedNoFinerThanTheTargetKeepsThem) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/photo", "same size");
    setTime(src + "/photo", 1700000001, 987654321);
    JOB_t* job = addJob("exfat");
    addLocation(job, src, dst);
    // The step is given in the unit the existing comment reads as two seconds.
    platform::setTimeResolutionForTesting(20000000);  // two seconds, as FAT keeps them
    EXPECT_EQ(run(job).Copied, 1u);
    // Source 1700000001.987654321 against target 1700000000.0 differs by less than the two-second
    // step, so the second run copies nothing.
    setTime(dst + "/photo", 1700000000, 0);  // what such a drive stores
    EXPECT_EQ(run(job).Copied, 0u) << "a second unchanged run copies nothing";
    writeFile(src + "/photo", "same SIZE");
    // Now the source is 3 seconds ahead of the target's 1700000000, more than the step, and the
    // same-size edit is copied.
    setTime(src + "/photo", 1700000003, 0);
    EXPECT_EQ(run(job).Copied, 1u) << "a change by more than the step is copied";
    EXPECT_EQ(readFile(dst + "/photo"), "same SIZE");
    platform::setTimeResolutionForTesting(0);
    // With the step reset to 0, target 1700000002 against source 1700000003 differs by one second,
    // enough for a copy.
    setTime(dst + "/photo", 1700000002, 0);
    EXPECT_EQ(run(job).Copied, 1u) << "a disk that keeps fine times compares them finely";
}

// A root source with a target below it counts as target-inside-source until the target is
// excluded; BuildExclusionKeys must run after the exclusion is added for the check to see it.
TEST_F(EngineTest, ARootSourceWithItsTargetExcludedAndPseudoFileSystems) {
    LOCATION_t location;
    location.SOURCE = "/";
    location.TARGET = "/mnt/backup/";
    EXPECT_TRUE(engine::TargetInsideSource(location));
    auto exclusion = std::make_unique<EXCLUSION_t>();
    exclusion->VALUE = "/mnt/backup";
    location.Exclusions.push_back(std::move(exclusion));
    model->BuildExclusionKeys(location);
    EXPECT_FALSE(engine::TargetInsideSource(location));

    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/data", "d");
    // A link to /proc/self inside the source and a location whose source is /proc/self itself: the
    // link's backup must hold no entries, the second location is skipped with a warning and makes
    // no folder, and data is the only file counted.
    ASSERT_EQ(::symlink("/proc/self", (src + "/kernel").c_str()), 0);
    JOB_t* job = addJob("pseudo");
    addLocation(job, src, dst);
    addLocation(job, "/proc/self", dst + "/proc");
    LOG_t& log = run(job);
    EXPECT_EQ(listFolder(dst + "/kernel"), std::vector<std::string>{}) << "nothing of /proc is copied";
    EXPECT_FALSE(exists(dst + "/proc"));
    EXPECT_TRUE(contains(logText(log), "WARNING: Skipped a folder of a system file system that holds no data: /proc/self/\n"));
    EXPECT_EQ(log.Files, 1u);
}

TEST_F(EngineTest, NoCopyOrDeletionLeadsOutOfTheTarget) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/file", "f");
    // src/into-target links to the target; copying through it would copy the target into itself,
    // so after two runs dst must hold only file.
    ASSERT_EQ(::symlink(dst.c_str(), (src + "/into-target").c_str()), 0);
    JOB_t* job = addJob("loop");
    addLocation(job, src, dst);
    LOG_t& first = run(job);
    run(job);
    EXPECT_EQ(listFolder(dst), std::vector<std::string>{"file"});
    EXPECT_TRUE(contains(logText(first), "WARNING: Skipped a link that leads into the target folder: " + src +
                                             "/into-target\n"));

    const std::string base = dir("base");
    mkdirs(base + "/t");
    mkdirs(base + "/outside");
    writeFile(base + "/outside/keep", "keep");
    JOB_t* escape = addJob("escape");
    // A target structure that climbs out with .. is refused with status 2 before anything reaches
    // base/outside.
    addLocation(escape, src, base + "/t", true, "a/../../outside/");
    LOG_t& refused = run(escape);
    EXPECT_EQ(listFolder(base + "/outside"), std::vector<std::string>{"keep"});
    EXPECT_TRUE(contains(logText(refused),
                         "ERROR: The target structure leads out of the target folder: a/../../outside/\n"));
    EXPECT_EQ(refused.STATUS_LEVEL, 2);
    // Only a whole ".." component leaves the target; dots inside names such as a..b or ..c do not.
    EXPECT_TRUE(engine::StructureLeavesTarget(".."));
    EXPECT_FALSE(engine::StructureLeavesTarget("a..b/..c/"));
}

// Two jobs copy the same six files of 3*1024000+123 bytes into one target at once on two threads;
// each file must end whole, no temporary file may remain and both runs must report status 0.
TEST_F(EngineTest, TwoJobsOnOneTargetNeverTouchEachOthersTemporaryFiles) {
    const std::string src = dir("src"), dst = dir("dst");
    std::string content(3 * 1024000 + 123, '\0');
    // Byte i is i*7 + i/4096 cut to a char, so the pattern shifts every 4096 bytes and a block
    // written at the wrong offset would not match.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
    for (int i = 0; i < 6; ++i) writeFile(src + "/big" + std::to_string(i), content);
    JOB_t* one = addJob("one");
    JOB_t* two = addJob("two");
    addLocation(one, src, dst);
    addLocation(two, src, dst);
    model->SetJobState(*one, STARTING);
    model->SetJobState(*two, STARTING);
    std::thread first([&] { engine::RunJob(*model, *one); });
    std::thread second([&] { engine::RunJob(*model, *two); });
    first.join();
    second.join();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(readFile(dst + "/big" + std::to_string(i)), content) << i;
    EXPECT_EQ(temporaryFiles(dst), std::vector<std::string>{});
    EXPECT_EQ(one->Logs.front()->STATUS_LEVEL, 0);
    EXPECT_EQ(two->Logs.front()->STATUS_LEVEL, 0);
}

namespace {

// Rewrites the start of the file once its copy is under way, as a program saving over it would.
struct RewriteDuringCopy : engine::RunProgress {
    // Rewrites the first three bytes of path with "NEW" on the first copying report for that file
    // that has bytes already read; done keeps it to one rewrite, and the length stays the same, so
    // only the content changes mid-copy.
    std::string path;
    bool done = false;
    void counters(const JOB_t&, std::uint64_t, std::uint64_t, std::uint64_t) override {}
    void copying(const JOB_t&, const std::string& sourcePath, std::uint64_t bytesSoFar) override {
        if (done || sourcePath != path || bytesSoFar == 0) return;
        done = true;
        const int fd = ::open(path.c_str(), O_WRONLY);
        (void)!::pwrite(fd, "NEW", 3, 0);
        ::close(fd);
    }
};

}  // namespace

// The rewrite lands mid-copy, so the run must keep the previous backup, count no copy, warn with
// status 1 and leave no temporary file; the next run copies the new content, "NEW" followed by the
// rest of old.
TEST_F(EngineTest, AFileChangedWhileItIsCopiedIsNotPassedOffAsACopy) {
    const std::string src = dir("src"), dst = dir("dst");
    const std::string old(3 * 1024000, 'o');
    writeFile(src + "/big", old);
    setTime(src + "/big", 1600000000, 0);
    writeFile(dst + "/big", "previous backup");
    JOB_t* job = addJob("torn");
    addLocation(job, src, dst);
    RewriteDuringCopy rewrite;
    rewrite.path = src + "/big";
    model->SetJobState(*job, STARTING);
    engine::RunJob(*model, *job, &rewrite);
    const LOG_t& log = *job->Logs.front();
    ASSERT_TRUE(rewrite.done);
    EXPECT_EQ(readFile(dst + "/big"), "previous backup");
    EXPECT_EQ(log.Copied, 0u);
    EXPECT_EQ(log.STATUS_LEVEL, 1);
    EXPECT_TRUE(contains(logText(log), "WARNING: The file changed while it was copied, its backup was left as it was: " +
                                           src + "/big\n"));
    EXPECT_EQ(temporaryFiles(dst), std::vector<std::string>{});
    EXPECT_EQ(run(job).Copied, 1u) << "the next run copies it again";
    EXPECT_EQ(readFile(dst + "/big"), "NEW" + old.substr(3));
}

TEST_F(EngineTest, AFailingCloseIsAFailedCopy) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/f", "content");
    writeFile(dst + "/f", "old");
    // The target is stamped 1000 seconds so the source is newer and a copy is attempted.
    setTime(dst + "/f", 1000, 0);
    JOB_t* job = addJob("close");
    addLocation(job, src, dst);
    // With every writing close failing, the copy must count as failed, the old target stay and no
    // temporary file be left beside it; the switch is turned off before any check can end the
    // test.
    platform::failWritingClosesForTesting(true);
    LOG_t& log = run(job);
    platform::failWritingClosesForTesting(false);
    EXPECT_EQ(log.Copied, 0u);
    EXPECT_EQ(log.STATUS_LEVEL, 2);
    EXPECT_TRUE(contains(logText(log), "ERROR: Unable to properly copy file: " + src + "/f\n"));
    EXPECT_EQ(readFile(dst + "/f"), "old");
    EXPECT_EQ(listFolder(dst), std::vector<std::string>{"f"});
}

// A 64 MiB file with 1 MiB of data at 16 MiB and three bytes at 40 MiB, the rest holes.
TEST_F(EngineTest, SparseFilesStaySparse) {
    const std::string src = dir("src"), dst = dir("dst");
    const std::uint64_t length = 64ULL * 1024 * 1024;
    const std::string data(1024 * 1024, 'd');
    {
        const int fd = ::open((src + "/disk.img").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 16 * 1024 * 1024), static_cast<ssize_t>(data.size()));
        ASSERT_EQ(::pwrite(fd, "end", 3, 40 * 1024 * 1024), 3);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
        ::close(fd);
    }
    struct stat st {};
    ::stat((src + "/disk.img").c_str(), &st);
    // If the source already takes more than 4 MiB on disk, this file system keeps no holes and the
    // test is skipped.
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 > 4 * 1024 * 1024) GTEST_SKIP() << "no sparse files here";
    JOB_t* job = addJob("sparse");
    addLocation(job, src, dst);
    LOG_t& log = run(job);
    // Bytes counts the full 64 MiB length, holes included, while the target must take under 4 MiB
    // on disk with equal content.
    EXPECT_EQ(log.Bytes, length);
    ASSERT_EQ(::stat((dst + "/disk.img").c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), length);
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 4ULL * 1024 * 1024);
    EXPECT_EQ(readFile(dst + "/disk.img"), readFile(src + "/disk.img"));
}
