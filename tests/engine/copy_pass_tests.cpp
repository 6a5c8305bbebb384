/*
 * Checks the engine's copy pass on real folders: how target and temporary names are built, when a
 * file is copied by size and time, which modes reach the backup, how read-only, changing, blocked
 * and unreadable items fail or succeed, and how a stop request ends a run. Each test builds its
 * trees with the EngineTest fixture's dir, addJob and addLocation, runs the job through run or
 * RunJob, then reads the target and the log text. Direct RunJob calls set the job STARTING first,
 * and progress objects such as StopDuringCopy hook the copy to change the job's state mid-run.
 */
#include <sys/time.h>
#include <unistd.h>

#include "engine/copy_pass.h"
#include "engine/progress.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;

namespace {

// Sets access and modification time to whole seconds.
void setMtime(const std::string& path, long seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

}  // namespace

// The target path is TARGET, then TARGET_STRUCTURE, then the entry's folder with SOURCE removed,
// then the name: /data/sub/ less /data/ leaves sub/, giving /mnt/backup/sub/a:b.txt, or
// /mnt/backup/daily/sub/a:b.txt with daily/; a ':' in the name passes unchanged.
TEST_F(EngineTest, TargetPathMirrorsTheSourceUnderTheStructure) {
    LOCATION_t location;
    location.SOURCE = "/data/";
    location.TARGET = "/mnt/backup/";
    FileFolder_t entry;
    entry.Folder = std::make_shared<const std::string>("/data/sub/");
    entry.Name = "a:b.txt";
    EXPECT_EQ(engine::TargetPathFor(location, entry), "/mnt/backup/sub/a:b.txt");
    location.TARGET_STRUCTURE = "daily/";
    EXPECT_EQ(engine::TargetPathFor(location, entry), "/mnt/backup/daily/sub/a:b.txt");
    // A temporary name is the name, a dot, 12 hex digits of the number (0xabc as 000000000abc) and
    // the suffix; for a 250-character name that would be 276 characters, and the result is held to
    // 255 while still ending with the suffix.
    EXPECT_EQ(engine::TemporaryNameFor("name", 0xabc), "name.000000000abc.tmp_2011.tmp");
    const std::string longName(250, 'n');
    const std::string temporary = engine::TemporaryNameFor(longName, 1);
    EXPECT_EQ(temporary.size(), 255u);
    EXPECT_EQ(temporary.substr(temporary.size() - 13), ".tmp_2011.tmp");
}

TEST_F(EngineTest, CopyDecisionBySizeAndLastWriteTime) {
    const std::string src = dir("src"), dst = dir("dst");
    struct Case {
        const char* name;
        const char* source;
        long sourceTime;
        const char* target;
        long targetTime;
        bool copied;
    };
    // Same size: copied only when the source is newer. A size difference is copied even when the
    // target is newer.
    const Case cases[] = {
        {"same-newer-target", "aaaa", 1000, "bbbb", 2000, false},
        {"same-equal", "aaaa", 1000, "bbbb", 1000, false},
        {"same-older-target", "aaaa", 2000, "bbbb", 1000, true},
        {"different-size-newer-target", "aaaa", 1000, "bb", 2000, true},
    };
    for (const Case& c : cases) {
        writeFile(src + "/" + c.name, c.source);
        setMtime(src + "/" + c.name, c.sourceTime);
        writeFile(dst + "/" + c.name, c.target);
        setMtime(dst + "/" + c.name, c.targetTime);
    }
    JOB_t* job = addJob("decide");
    addLocation(job, src, dst);
    run(job);
    for (const Case& c : cases)
        EXPECT_EQ(readFile(dst + "/" + c.name), c.copied ? c.source : c.target) << c.name;
    // After the run the job's status text still names its last step, a check or a copy.
    EXPECT_EQ(job->StatusText.rfind("Check file: ", 0) == 0 || job->StatusText.rfind("Copy file: ", 0) == 0, true);
}

// 0600 must arrive unchanged and the 04755 tool as 0755. A leftover named like a temporary file,
// and longer than the real file, must stay untouched, since the copy's own temporary names carry
// the 12-digit number that TemporaryNameFor adds.
TEST_F(EngineTest, PrivateFilesStayPrivateAndNamesLikeTemporaryFilesAreLeftAlone) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/secret", "s3cret");
    ::chmod((src + "/secret").c_str(), 0600);
    writeFile(src + "/tool", "#!/bin/sh\n");
    ::chmod((src + "/tool").c_str(), 04755);  // set-user-ID: never carried into the backup
    const std::string leftover = "stale leftover of an earlier failure, longer than the file";
    writeFile(dst + "/secret.tmp_2011.tmp", leftover);
    JOB_t* job = addJob("modes");
    addLocation(job, src, dst);
    LOG_t& log = run(job);
    EXPECT_EQ(log.STATUS_LEVEL, 0);
    struct stat st {};
    ::stat((dst + "/secret").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::stat((dst + "/tool").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(readFile(dst + "/secret"), "s3cret");
    // A name the copy did not create is never taken or removed by it.
    EXPECT_EQ(readFile(dst + "/secret.tmp_2011.tmp"), leftover);
    EXPECT_EQ(listFolder(dst), (std::vector<std::string>{"secret", "secret.tmp_2011.tmp", "tool"}));
}

// A 0444 target cannot be opened for writing, yet the copy must replace it and count once.
TEST_F(EngineTest, AReadOnlyTargetIsReplacedAtomically) {
    const std::string src = dir("src"), dst = dir("dst");
    writeFile(src + "/f", "new content");
    writeFile(dst + "/f", "old");
    ::chmod((dst + "/f").c_str(), 0444);
    JOB_t* job = addJob("read-only");
    addLocation(job, src, dst);
    LOG_t& log = run(job);
    EXPECT_EQ(log.Copied, 1u);
    EXPECT_EQ(readFile(dst + "/f"), "new content");
}

TEST_F(EngineTest, ASourceThatChangesLengthDuringTheCopyLeavesTheTargetUntouched) {
    // A /proc file reports length 0 but reads as text: what was read differs from the length.
    const std::string src = dir("src"), dst = dir("dst");
    // A link to /proc/self/status in the source; the mismatch between length and what was read
    // fails the copy with status 2, keeping the previous backup and leaving no temporary file.
    ASSERT_EQ(::symlink("/proc/self/status", (src + "/status").c_str()), 0);
    writeFile(dst + "/status", "previous backup");
    JOB_t* job = addJob("changing");
    addLocation(job, src, dst);
    LOG_t& log = run(job);
    EXPECT_EQ(log.STATUS_LEVEL, 2);
    EXPECT_NE(logText(log).find("ERROR: Unable to properly copy file: " + src + "/status\n"), std::string::npos);
    EXPECT_EQ(readFile(dst + "/status"), "previous backup");
    EXPECT_EQ(listFolder(dst), std::vector<std::string>{"status"});
    EXPECT_EQ(log.Copied, 0u);
}

TEST_F(EngineTest, OccupiedTargetPathsFailWithTheirPaths) {
    // A file where the target structure's folder belongs: nothing of the user's is moved aside
    // for it (an item whose source changed between file and folder is, see its own test).
    const std::string src = dir("src"), dst = dir("dst");
    // With the structure folder daily/ blocked by a file, each source file fails with its own path
    // below daily, and the blocking file is kept as it was.
    mkdirs(src + "/folder");
    writeFile(src + "/folder/inner", "x");
    writeFile(src + "/file", "y");
    writeFile(dst + "/daily", "a file where the structure's folder belongs");
    JOB_t* job = addJob("occupied");
    addLocation(job, src, dst, false, "daily/");
    LOG_t& log = run(job);
    const std::string text = logText(log);
    EXPECT_EQ(log.STATUS_LEVEL, 2);
    EXPECT_NE(text.find("ERROR: Unable to create file: " + dst + "/daily/folder/inner\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Unable to create file: " + dst + "/daily/file\n"), std::string::npos) << text;
    EXPECT_EQ(listFolder(dst), (std::vector<std::string>{"daily"}));
    EXPECT_EQ(readFile(dst + "/daily"), "a file where the structure's folder belongs");
}

// As another user: the 0000 source file only warns, the 0000 folder is an error, and the 0555
// target refuses new files while the same file still copies to the writable target; the errors
// make status 2.
TEST_F(EngineTest, PermissionFailuresAreLoggedWithTheirPaths) {
    const std::string src = dir("src"), dst = dir("dst"), locked = dir("locked-dst");
    writeFile(src + "/closed", "x");
    ::chmod((src + "/closed").c_str(), 0000);
    mkdirs(src + "/private");
    writeFile(src + "/private/inside", "x");
    ::chmod((src + "/private").c_str(), 0000);
    writeFile(src + "/open", "x");
    ::chmod(locked.c_str(), 0555);
    JOB_t* job = addJob("permissions");
    addLocation(job, src, dst);
    addLocation(job, src, locked);
    openCatalogueToEveryone();
    const int result = runUnprivileged([&] {
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job);
        const std::string text = logText(*job->Logs.front());
        const bool ok = text.find("WARNING: Unable to open file: " + src + "/closed\n") != std::string::npos &&
                        text.find("ERROR: Unable to open directory: " + src + "/private/\n") != std::string::npos &&
                        text.find("ERROR: Unable to create file: " + locked + "/open\n") != std::string::npos &&
                        text.find("Copied:\t" + src + "/open\n") != std::string::npos &&
                        job->Logs.front()->STATUS_LEVEL == 2;
        if (!ok) fprintf(stderr, "%s\n", text.c_str());
        return ok ? 0 : 1;
    });
    if (result < 0) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 0);
}


TEST_F(EngineTest, AStopRequestEndsEveryPassAndTheLogIsStillWritten) {
    const std::string src = dir("src"), dst = dir("dst");
    for (int i = 0; i < 10; ++i) writeFile(src + "/f" + std::to_string(i), "data");
    JOB_t* job = addJob("stopped");
    addLocation(job, src, dst);

    // Stopped while STARTING: the run goes through its steps, each ending at its first entry.
    model->SetJobState(*job, STARTING);
    // STOPPING set before the run starts: the run still ends IDLE with one log and no files
    // counted.
    model->SetJobState(*job, STOPPING);
    engine::RunJob(*model, *job);
    EXPECT_EQ(job->State, IDLE);
    ASSERT_EQ(job->Logs.size(), 1u);
    EXPECT_EQ(job->Logs.front()->Files, 0u);
    EXPECT_EQ(job->Logs.front()->Copied, 0u);

    // Stopped during the copy: what was copied stays, the rest waits for the next run.
    engine_test::StopAfter stop(model.get(), job, 3);
    // With StopAfter given 3, the walk still counts all ten files, only three copies are made, and
    // the job returns to IDLE.
    model->SetJobState(*job, STARTING);
    engine::RunJob(*model, *job, &stop);
    EXPECT_EQ(job->Logs.front()->Files, 10u);
    EXPECT_EQ(job->Logs.front()->Copied, 3u);
    EXPECT_EQ(job->State, IDLE);
}

namespace {

// Asks the job to stop once the copy of a file is under way.
struct StopDuringCopy : engine::RunProgress {
    // Sets STOPPING on every copying report that has bytes already read, so the stop falls in the
    // middle of a file's copy.
    engine::Model* model;
    JOB_t* job;
    void counters(const JOB_t&, std::uint64_t, std::uint64_t, std::uint64_t) override {}
    void copying(const JOB_t&, const std::string&, std::uint64_t bytesSoFar) override {
        if (bytesSoFar > 0) model->SetJobState(*job, STOPPING);
    }
};

}  // namespace

TEST_F(EngineTest, ACopyInProgressEndsOnAStopRequestWithoutTouchingTheTarget) {
    const std::string src = dir("src"), dst = dir("dst");
    // At 5*1024000 bytes the file is reported while partly copied; the stop must leave "old" in
    // place and no temporary file beside it.
    writeFile(src + "/big", std::string(5 * 1024000, 'z'));
    writeFile(dst + "/big", "old");
    JOB_t* job = addJob("big");
    addLocation(job, src, dst);
    StopDuringCopy stop;
    stop.model = model.get();
    stop.job = job;
    model->SetJobState(*job, STARTING);
    engine::RunJob(*model, *job, &stop);
    EXPECT_EQ(readFile(dst + "/big"), "old");
    EXPECT_EQ(listFolder(dst), std::vector<std::string>{"big"});
    EXPECT_EQ(job->Logs.front()->Copied, 0u);
}
