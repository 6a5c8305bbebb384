/*
 * Runs jobs through the engine fixture and checks what a run leaves behind: the mirrored tree, the
 * log's counters and exact text, the file the log is written to, and the catalogue row. Tests that
 * compare whole log texts first install a ManualClock with ScopedClock, so Started and Finished
 * are equal and Elapsed is all zeros. expectedLog builds the full text from its section parts for
 * those tests. Other tests cover a log file that cannot be written, deleting a log, two runs on
 * their own threads, and control characters in file names. The last test checks that sections set
 * aside on disk come out the same as sections kept in memory.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "engine/run_log_spools.h"
#include "engine/run_types.h"
#include "tests/engine/engine_fixture.h"
#include "utility/clock.h"

using namespace testing_support;

namespace {

// Builds the sections in the order Job, Time, Summary, Anomaly, File Copy, File Sync. Its fixed
// time lines match only the manual clock these tests set. An empty anomaly still leaves the blank
// line before [File Copy].
std::string expectedLog(const std::string& name, const std::string& files, const std::string& copied,
                        const std::string& bytes, const std::string& anomaly, const std::string& copies,
                        const std::string& syncs) {
    return "\n[Job]\n" + name + "\n\n[Time]\nStarted:\tFri 12/11/2026 05:51 PM\nFinished:\tFri 12/11/2026 05:51 PM\n"
           "Elapsed:\tDays: 0, Hours: 0, Minutes: 0, Seconds: 0\n\n[Summary]\nFiles:\t" +
           files + "\nCopied:\t" + copied + "\nBytes:\t" + bytes + "\n\n[Anomaly]\n" + anomaly + "\n[File Copy]\n" +
           copies + "\n[File Sync]\n" + syncs;
}

}  // namespace

TEST_F(EngineTest, ARunMirrorsTheTreeAndLaysOutItsLogExactly) {
    // A manual clock moves only on advance(), so a run takes no time and the log's time lines stay
    // fixed.
    utility::ManualClock clock(1797011460);  // Fri 12/11/2026 05:51 PM UTC
    utility::ScopedClock use(clock);
    const std::string src = dir("src"), dst = dir("dst");
    mkdirs(src + "/sub");
    mkdirs(src + "/empty");
    writeFile(src + "/a.txt", std::string(1500, 'a'));
    writeFile(src + "/sub/b.bin", "bee");
    writeFile(src + "/zero", "");
    // The expected text takes job->NAME as it is, so these bytes must reach the log unchanged.
    JOB_t* job = addJob("Photos \xc3\xa9t\xc3\xa9");
    addLocation(job, src, dst);

    LOG_t& log = run(job);
    EXPECT_EQ(readFile(dst + "/a.txt"), std::string(1500, 'a'));
    EXPECT_EQ(readFile(dst + "/sub/b.bin"), "bee");
    EXPECT_TRUE(exists(dst + "/zero"));
    EXPECT_TRUE(exists(dst + "/empty"));
    // The copy must keep the source's modification time down to the nanosecond.
    struct stat s {}, t {};
    ::stat((src + "/a.txt").c_str(), &s);
    ::stat((dst + "/a.txt").c_str(), &t);
    EXPECT_EQ(s.st_mtim.tv_sec, t.st_mtim.tv_sec);
    EXPECT_EQ(s.st_mtim.tv_nsec, t.st_mtim.tv_nsec);

    // The date is the clock's seconds plus the job's AID, and the log's file name comes from it.
    EXPECT_EQ(log.DATE, 1797011460 + job->AID);
    EXPECT_EQ(log.STATUS_LEVEL, 0);
    // Only regular files count: a.txt, b.bin and zero give 3, and the empty folder adds nothing.
    // Bytes are 1500 + 3 + 0 = 1503.
    EXPECT_EQ(log.Files, 3u);
    EXPECT_EQ(log.Copied, 3u);
    EXPECT_EQ(log.Bytes, 1503u);
    EXPECT_GT(log.AID, 0);
    // After the run the log is taken out of CurrentLog and its copy text is not kept in memory.
    EXPECT_EQ(job->CurrentLog, nullptr);
    EXPECT_TRUE(log.CopyText.empty());
    EXPECT_EQ(model->RunLogPath(log), store::runLogFolder() + std::to_string(log.DATE) + ".log");
    const std::string text = logText(log);
    // The order of the copied lines follows the file system's listing order.
    for (const char* f : {"/a.txt", "/sub/b.bin", "/zero"})
        EXPECT_NE(text.find("Copied:\t" + src + f + "\n"), std::string::npos) << f;
    // 12 is the length of "[File Copy]\n". The copy section is cut from the real text because its
    // order is not fixed, and everything else is then compared exactly.
    const std::size_t copyStart = text.find("[File Copy]\n") + 12;
    const std::string copies = text.substr(copyStart, text.find("\n[File Sync]") - copyStart);
    // The bytes appear with a thousands separator, followed by a short form after the tilde.
    EXPECT_EQ(text, expectedLog(job->NAME, "3", "3", "1,503  ~  1 KB", "", copies, ""));

    std::string stored = "<none>";
    {
        sqlite3* db = nullptr;
        sqlite3_open(store::cataloguePath().c_str(), &db);
        sqlite3_stmt* s2 = nullptr;
        // The catalogue is read directly, apart from the model, to check what was really stored.
        sqlite3_prepare_v2(db, "select JOB_ID, STATUS_LEVEL, DATE from LOG", -1, &s2, nullptr);
        if (sqlite3_step(s2) == SQLITE_ROW)
            stored = std::to_string(sqlite3_column_int64(s2, 0)) + "," + std::to_string(sqlite3_column_int(s2, 1)) + "," +
                     std::to_string(sqlite3_column_int64(s2, 2));
        sqlite3_finalize(s2);
        sqlite3_close(db);
    }
    EXPECT_EQ(stored, std::to_string(job->AID) + ",0," + std::to_string(log.DATE));

    // Nothing changed: every file is seen, none copied, all sections empty.
    clock.advance(7);
    LOG_t& second = run(job);
    EXPECT_EQ(job->Logs.front().get(), &second) << "the newest log comes first";
    EXPECT_EQ(logText(second), expectedLog(job->NAME, "3", "0", "0  ~  0", "", "", ""));
}

TEST_F(EngineTest, RunsWhoseDatesWouldMeetNeverShareALogFile) {
    utility::ManualClock clock(1797011460);
    utility::ScopedClock use(clock);
    const std::string src = dir("src");
    JOB_t* first = addJob("first");
    JOB_t* second = addJob("second");
    addLocation(first, src, dir("dst"));
    addLocation(second, src, dir("dst"));
    LOG_t& a = run(second);  // date = now + AID 2
    clock.advance(1);        // the first job's date is now + 1 + AID 1: the same second
    LOG_t& b = run(first);
    EXPECT_NE(a.DATE, b.DATE);
    EXPECT_NE(logText(a).find("second"), std::string::npos);
    EXPECT_NE(logText(b).find("first"), std::string::npos);
    // With clock value T, the second job's log is dated T+2 and the first job's would also be T+2.
    // The first job's log is moved one second on to T+3.
    EXPECT_EQ(b.DATE, a.DATE + 1);
}

TEST_F(EngineTest, ALogThatCannotBeWrittenIsRecordedAsAnError) {
    const std::string src = dir("src");
    writeFile(src + "/f", "x");
    utility::QUTILITY u;
    u.createFolderPath(store::strandkeepDataFolder(), false);
    // Dropping the folder path's trailing separator puts a plain file where the log folder
    // belongs, so the log file cannot be created.
    writeFile(store::runLogFolder().substr(0, store::runLogFolder().size() - 1), "a file where the folder belongs");
    JOB_t* job = addJob("unlogged");
    addLocation(job, src, dir("dst"));
    LOG_t& log = run(job);
    // The row is still stored with an AID, but the run counts as an error (level 2).
    EXPECT_EQ(log.STATUS_LEVEL, 2);
    EXPECT_GT(log.AID, 0);
    std::string text = "untouched";
    // A failed read leaves the output string as it was.
    EXPECT_FALSE(model->ReadRunLog(log, text));
    EXPECT_EQ(text, "untouched");
}

TEST_F(EngineTest, DeletingARunLogRemovesFileRowAndRecord) {
    const std::string src = dir("src");
    JOB_t* job = addJob("logs");
    addLocation(job, src, dir("dst"));
    LOG_t& log = run(job);
    const std::string path = model->RunLogPath(log);
    ASSERT_TRUE(exists(path));
    // With its flag set, this call removes the file, the entry in job->Logs and the catalogue row;
    // a fresh model loaded afterwards confirms the row is gone.
    model->DeleteRunLog(&log, true);
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(job->Logs.empty());
    engine::Model reloaded;
    reloaded.LoadJobs();
    EXPECT_TRUE(reloaded.JobAt(0)->Logs.empty());
}

TEST_F(EngineTest, TwoJobsRunAtOnceOnTheirOwnThreads) {
    const std::string srcA = dir("srcA"), srcB = dir("srcB"), dstA = dir("dstA"), dstB = dir("dstB");
    for (int i = 0; i < 40; ++i) {
        writeFile(srcA + "/a" + std::to_string(i), std::string(static_cast<std::size_t>(i) * 100, 'a'));
        writeFile(srcB + "/b" + std::to_string(i), std::string(static_cast<std::size_t>(i) * 100, 'b'));
    }
    JOB_t* a = addJob("A");
    JOB_t* b = addJob("B");
    addLocation(a, srcA, dstA);
    addLocation(b, srcB, dstB);
    // Both jobs are moved to STARTING before their threads call RunJob.
    model->SetJobState(*a, STARTING);
    model->SetJobState(*b, STARTING);
    std::thread ta([&] { engine::RunJob(*model, *a); });
    std::thread tb([&] { engine::RunJob(*model, *b); });
    // The front end polls meanwhile, never waiting behind a run.
    for (int i = 0; i < 200; ++i) {
        model->GetStatusText(*a, "");
        model->AnyJobBusy();
    }
    ta.join();
    tb.join();
    EXPECT_EQ(a->Logs.front()->Copied, 40u);
    EXPECT_EQ(b->Logs.front()->Copied, 40u);
    EXPECT_EQ(readFile(dstB + "/b39"), std::string(3900, 'b'));
    // Once both threads have joined, no job is reported as busy.
    EXPECT_FALSE(model->AnyJobBusy());
}

TEST_F(EngineTest, NoFileNameCanForgeALogLine) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // Each control character, tab included, is written as \x and two lowercase hex digits, so no
    // name can start a new log line.
    const std::vector<Case> cases = {
        {"x\nERROR: forged", "x\\x0aERROR: forged"},
        {"y\r\nDelete:\tthesis.txt", "y\\x0d\\x0aDelete:\\x09thesis.txt"},
        {"bell\a", "bell\\x07"},
    };
    const std::string src = dir("src"), dst = dir("dst");
    for (const Case& each : cases) writeFile(src + "/" + each.name, "content");
    JOB_t* job = addJob("crafted names");
    addLocation(job, src, dst);
    const std::string text = logText(run(job));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.shown);
        EXPECT_EQ(readFile(dst + "/" + each.name), "content");
        EXPECT_NE(text.find("Copied:\t" + src + "/" + each.shown + "\n"), std::string::npos) << text;
    }
    // Neither forged line may appear anywhere in the log.
    for (const char* forged : {"\nERROR: forged", "\nDelete:\t"})
        EXPECT_EQ(text.find(forged), std::string::npos) << text;
}

// A long run's sections are set aside on disk as they grow and written out in order; where
// nothing can be set aside they stay in memory, and the log comes out byte for byte the same.
TEST_F(EngineTest, ALongLogSetAsideOnDiskComesOutAsFromMemory) {
    utility::ManualClock clock(1797011460);
    utility::ScopedClock use(clock);
    std::string written[2];
    // The same entries are written twice: first with a spool folder that can be written, then with
    // one that does not exist.
    for (const bool spoolable : {true, false}) {
        JOB_t* job = addJob(spoolable ? "spooled" : "in memory");
        model->SetJobState(*job, STARTING);
        model->SetJobState(*job, RUNNING);
        job->CurrentLog = std::make_unique<LOG_t>();
        job->CurrentLog->Job = job;
        job->CurrentLog->Started = clock.now();
        engine::RunLogSpools spools;
        // A folder under a missing path cannot be written, so nothing is set aside and every
        // section stays in memory.
        spools.Folder = spoolable ? store::runLogFolder() : dir("gone") + "/missing";
        model->PrepareRunLogFolder();
        // The run is put together by hand, with its job, model and spools, so AddLogEntry can be
        // called without RunJob.
        engine::JobRun run;
        run.Job = job;
        run.Owner = model.get();
        run.Spools = &spools;
        // Interleaved, several times past the point where a section is set aside.
        for (int i = 0; i < 20000; ++i) {
            engine::AddLogEntry(run, "Copied:\t/source/folder/file number " + std::to_string(i), engine::LOG_COPIED);
            if (i % 7 == 0) engine::AddLogEntry(run, "Delete:\t/target/gone " + std::to_string(i), engine::LOG_DELETED);
            if (i % 1000 == 0) engine::AddLogEntry(run, "WARNING: odd " + std::to_string(i), engine::LOG_WARNING);
        }
        // When spooling works, the copy spool holds data and the copy text in memory stays below
        // the spool size; otherwise there is no limit.
        EXPECT_EQ(spools.Copy.size() > 0, spoolable);
        EXPECT_LT(job->CurrentLog->CopyText.size(), spoolable ? engine::kSpoolAfterBytes : std::size_t(-1));
        job->CurrentLog->Finished = clock.now();
        model->SetJobState(*job, STOPPING);
        // Writing the log joins each section's spooled parts and its part in memory in order.
        ASSERT_TRUE(model->WriteRunLog(*job, &spools));
        written[spoolable ? 0 : 1] = logText(*job->Logs.front());
    }
    const std::string& spooled = written[0];
    // Only the [Job] section differs, because the job names differ, so the texts are compared from
    // [Anomaly] on.
    EXPECT_EQ(spooled.substr(spooled.find("\n[Anomaly]")), written[1].substr(written[1].find("\n[Anomaly]")));
    EXPECT_NE(spooled.find("Copied:\t/source/folder/file number 0\nCopied:\t/source/folder/file number 1\n"), std::string::npos);
    // The last copy entry is followed directly by the sync section, which starts with the first
    // delete.
    EXPECT_NE(spooled.find("file number 19999\n\n[File Sync]\nDelete:\t/target/gone 0\n"), std::string::npos);
    EXPECT_EQ(spooled.substr(spooled.rfind("Delete:")), "Delete:\t/target/gone 19999\n");
}
