// The model's value interface for front ends, driven as a window drives it while the
// controller's scheduler and worker threads run jobs for real (this program also runs under
// ThreadSanitizer).
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/controller.h"
#include "engine_fixture.h"

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

// Keeps what the model posts, from whichever thread it comes.
struct NoticeLog : engine::JobNotifySink {
    void post(int) noexcept override {}
    void notify(const engine::JobNotice& notice) noexcept override {
        std::lock_guard<std::mutex> g(mutex);
        notices.push_back(notice);
    }
    std::vector<engine::JobNotice> taken() {
        std::lock_guard<std::mutex> g(mutex);
        return notices;
    }
    std::mutex mutex;
    std::vector<engine::JobNotice> notices;
};

}  // namespace

class ModelValuesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        model->SetWindow(&notices);
    }
    void TearDown() override { model->SetWindow(nullptr); }

    // A stored job over a real tree of a few files.
    std::int64_t jobOverFiles(const std::string& name, int files) {
        const std::string source = dir("src-" + name), target = dir("dst-" + name);
        for (int i = 0; i < files; ++i) testing_support::writeFile(source + "/f" + std::to_string(i), std::string(4000, 'x'));
        JOB_t* job = addJob(name);
        addLocation(job, source, target);
        job->DISABLED = true;  // runs only when asked
        EXPECT_TRUE(model->SaveJob(*job));
        return job->AID;
    }

    // Its runs wait (up to a minute) for a before script that sleeps, so a test can act
    // while the run is surely going on.
    void waitsForItsBeforeScript(JOB_t& job) {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        job.SCRIPTING = true;
        job.SCRIPT_BEFORE = testing_support::writeScript(testing_support::freshFolder("script"), "wait.sh", "sleep 30");
        job.SCRIPT_WAIT_TIME = 60;
    }

    NoticeLog notices;
};

// The window's side of the model while workers run: it only ever holds copies, and every
// command answers with a result. Runs, edits, deletions and reads go on at once.
TEST_F(ModelValuesTest, AWindowWorksOnCopiesWhileWorkersRun) {
    const std::int64_t a = jobOverFiles("a", 40), b = jobOverFiles("b", 40);
    engine::Controller controller(2ms);
    controller.Attach(*model);
    controller.StartScheduler();
    for (int round = 0; round < 3; ++round) {
        for (const std::int64_t aid : {a, b}) {
            ASSERT_TRUE(waitUntil([&] { return model->jobState(aid) == IDLE; }));
            EXPECT_TRUE(model->startJob(aid).ok());
            // A second request for a busy job is refused with its message.
            const engine::CommandResult again = model->startJob(aid);
            EXPECT_EQ(again.outcome, engine::Outcome::Busy);
            EXPECT_EQ(again.message, engine::kJobNotIdle);
        }
        // Meanwhile the window reads, paints and edits as a user would.
        for (int i = 0; i < 50; ++i) {
            for (const engine::JobRow& row : model->jobRows()) {
                EXPECT_FALSE(row.name.empty());
                for (const engine::LogRow& log : model->logRows(row.aid)) EXPECT_EQ(log.jobAid, row.aid);
                (void)model->runningStatusText(row.aid);
                std::unique_ptr<JOB_t> draft = model->jobDraft(row.aid);
                ASSERT_TRUE(draft);
                EXPECT_EQ(draft->Locations.size(), 1u);
                EXPECT_EQ(draft->Locations.front()->Job, draft.get());
                draft->DESCRIPTION = "round " + std::to_string(round);
                const engine::CommandResult saved = model->saveJob(*draft, false);
                EXPECT_TRUE(saved.ok() || saved.outcome == engine::Outcome::Busy) << saved.message;
            }
        }
        for (const std::int64_t aid : {a, b}) ASSERT_TRUE(waitUntil([&] { return model->jobState(aid) == IDLE; }));
    }
    for (const std::int64_t aid : {a, b}) {
        const std::vector<engine::LogRow> logs = model->logRows(aid);
        ASSERT_EQ(logs.size(), 3u);
        // Two older logs go; the newest stays.
        EXPECT_TRUE(model->deleteLogs(aid, {logs[1].date, logs[2].date}).ok());
        EXPECT_EQ(model->logRows(aid).size(), 1u);
        std::string text;
        EXPECT_TRUE(model->readRunLog(logs[0].date, text));
        EXPECT_FALSE(model->readRunLog(logs[1].date, text));
    }
    controller.Stop();
    // Every run's end came with its new log and the job's row as it then was.
    int runsNoticed = 0;
    for (const engine::JobNotice& notice : notices.taken()) {
        if (!notice.newLog) continue;
        ++runsNoticed;
        ASSERT_TRUE(notice.job);
        EXPECT_EQ(notice.job->aid, notice.jobAid);
        EXPECT_EQ(notice.newLog->jobAid, notice.jobAid);
        EXPECT_EQ(notice.job->newestLogDate, notice.newLog->date);
    }
    EXPECT_EQ(runsNoticed, 6);
}

// A stop asked through the value interface reaches the running worker; the job ends IDLE
// with a log, and the job can then be deleted (its log file stays).
TEST_F(ModelValuesTest, StopAndDeleteGoThroughTheirResults) {
    const std::int64_t aid = jobOverFiles("stop", 2);
    waitsForItsBeforeScript(*model->JobAt(0));
    engine::Controller controller(2ms);
    controller.Attach(*model);
    controller.StartScheduler();
    EXPECT_EQ(model->stopJob(aid).outcome, engine::Outcome::Busy);
    ASSERT_TRUE(model->startJob(aid).ok());
    ASSERT_TRUE(waitUntil([&] { return model->jobState(aid) == RUNNING; }));
    EXPECT_EQ(model->deleteJob(aid).outcome, engine::Outcome::Busy);
    EXPECT_EQ(model->beginEditing(aid).outcome, engine::Outcome::Busy);
    EXPECT_TRUE(model->stopJob(aid).ok());
    ASSERT_TRUE(waitUntil([&] { return model->jobState(aid) == IDLE; }));
    const std::vector<engine::LogRow> logs = model->logRows(aid);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(model->deleteJob(aid).ok());
    EXPECT_EQ(model->jobState(aid), 7);
    EXPECT_EQ(model->deleteJob(aid).outcome, engine::Outcome::NotFound);
    std::string text;
    EXPECT_TRUE(model->readRunLog(logs[0].date, text));
    controller.Stop();
}

// The editing fence: set when an editor opens on an IDLE job, refused (not waited for) while
// a run owns it; a save works once the job is IDLE again and ends the fence.
TEST_F(ModelValuesTest, TheEditingFenceAndASaveAfterAnOverlappingRun) {
    const std::int64_t aid = jobOverFiles("fence", 1);
    JOB_t* job = model->JobAt(0);
    ASSERT_TRUE(model->beginEditing(aid).ok());
    EXPECT_EQ(model->jobState(aid), EDITING);
    EXPECT_EQ(model->startJob(aid).outcome, engine::Outcome::Busy);
    model->cancelEditing(aid);
    EXPECT_EQ(model->jobState(aid), IDLE);

    std::unique_ptr<JOB_t> draft = model->jobDraft(aid);
    ASSERT_TRUE(model->SetJobState(*job, STARTING));
    EXPECT_EQ(model->beginEditing(aid).outcome, engine::Outcome::Busy);
    draft->NAME = "typed during the run";
    const engine::CommandResult refused = model->saveJob(*draft);
    EXPECT_EQ(refused.outcome, engine::Outcome::Busy);
    EXPECT_EQ(refused.message, engine::kJobNotIdleToSave);
    engine::RunJob(*model, *job);  // the run ends
    EXPECT_TRUE(model->saveJob(*draft).ok());
    EXPECT_EQ(job->NAME, "typed during the run");
    EXPECT_EQ(job->State, IDLE);
    // The log the run filed meanwhile stays with the job.
    EXPECT_EQ(model->logRows(aid).size(), 1u);
}

// A schedule the scheduler could not work with shows as such in the row, and once the user
// saves a mended one the job is judged again and runs on schedule, without a restart.
TEST_F(ModelValuesTest, ASavedScheduleIsJudgedAgain) {
    const std::int64_t aid = jobOverFiles("clock", 1);
    {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        JOB_t* job = model->JobAt(0);
        job->DISABLED = false;
        job->ScheduleProblem = "the time cannot be converted";
        job->ScheduleProblemReported = true;
    }
    EXPECT_EQ(model->jobRow(aid)->nextRunText, "Cannot be scheduled");
    std::unique_ptr<JOB_t> draft = model->jobDraft(aid);
    draft->DISABLED = false;
    draft->TIME_SCHEDULED = draft->TIME_SCHEDULED_NEXT = model->Utility().now() - 60;
    ASSERT_TRUE(model->saveJob(*draft).ok());
    EXPECT_NE(model->jobRow(aid)->nextRunText, "Cannot be scheduled");
    std::vector<JOB_t*> due;
    model->CollectDueJobs(model->Utility().now(), due);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due.front()->AID, aid);
}

// A job another program deleted while its editor was open is not stored again as rows without
// their job, and the save says so instead of reading as done.
TEST_F(ModelValuesTest, ASaveOfAJobDeletedMeanwhileIsRefused) {
    const std::int64_t aid = jobOverFiles("gone", 1);
    std::unique_ptr<JOB_t> draft = model->jobDraft(aid);
    {
        engine::Model other;
        ASSERT_TRUE(other.LoadJobs());
        ASSERT_TRUE(other.deleteJob(aid).ok());
    }
    draft->DESCRIPTION = "typed meanwhile";
    const engine::CommandResult result = model->saveJob(*draft);
    EXPECT_EQ(result.outcome, engine::Outcome::CatalogueFailed);
    EXPECT_NE(result.reason.find("no longer in the catalogue"), std::string::npos) << result.reason;
    engine::Model reread;
    ASSERT_TRUE(reread.LoadJobs());
    EXPECT_EQ(reread.JobCount(), 0u);
}

// A catalogue another program holds is answered at once (no one-second retries with the
// model held) with the catalogue's path and SQLite's reason copied into the result.
TEST_F(ModelValuesTest, ABusyCatalogueIsReportedWithItsPathAndReason) {
    const std::int64_t aid = jobOverFiles("busy", 1);
    QSQL other;
    JobList list;
    ASSERT_TRUE(other.OpenCatalogueAt(store::cataloguePath(), list));
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), 0);
    std::unique_ptr<JOB_t> draft = model->jobDraft(aid);
    draft->NAME = "renamed";
    const engine::CommandResult saved = model->saveJob(*draft);
    EXPECT_EQ(saved.outcome, engine::Outcome::CatalogueBusy);
    EXPECT_EQ(saved.cataloguePath, store::cataloguePath());
    EXPECT_NE(saved.reason.find("locked"), std::string::npos) << saved.reason;
    EXPECT_EQ(model->JobAt(0)->NAME, "busy");
    EXPECT_EQ(model->deleteJob(aid).outcome, engine::Outcome::CatalogueBusy);
    EXPECT_EQ(model->jobRows().size(), 1u);
    other.Exec("ROLLBACK");
    EXPECT_TRUE(model->saveJob(*draft).ok());
    EXPECT_EQ(model->JobAt(0)->NAME, "renamed");
}

// An exit that gives up on a stuck run records it as cut off: a log with error level and its
// row, never a run that silently vanished.
TEST_F(ModelValuesTest, ACutOffRunGetsALogAndARow) {
    const std::int64_t aid = jobOverFiles("stuck", 1);
    JOB_t* job = model->JobAt(0);
    ASSERT_TRUE(model->SetJobState(*job, STARTING));
    ASSERT_TRUE(model->SetJobState(*job, RUNNING));
    {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        job->CurrentLog = std::make_unique<LOG_t>();
        job->CurrentLog->Job = job;
        job->CurrentLog->Started = 1700000000;
    }
    // Held by another thread (the stuck run): nothing can be recorded, and nothing waits long.
    std::atomic<bool> holding{false}, release{false};
    std::thread stuck([&] {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        holding = true;
        while (!release) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));
    EXPECT_EQ(model->RecordCutOffRuns(50ms), 0u);
    release = true;
    stuck.join();
    EXPECT_EQ(model->RecordCutOffRuns(100ms), 1u);
    const std::vector<engine::LogRow> logs = model->logRows(aid);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].statusLevel, 2);
    EXPECT_NE(logs[0].aid, 0);
    std::string text;
    ASSERT_TRUE(model->readRunLog(logs[0].date, text));
    EXPECT_NE(text.find(engine::kCutOffEntry), std::string::npos) << text;
    engine::Model reloaded;
    ASSERT_TRUE(reloaded.LoadJobs());
    EXPECT_EQ(reloaded.LogCount(*reloaded.JobAt(0)), 1u);
    EXPECT_EQ(reloaded.JobAt(0)->Logs.front()->STATUS_LEVEL, 2);
    job->CurrentLog.reset();
    model->SetJobState(*job, STOPPING);
    std::lock_guard<std::recursive_mutex> g(model->Lock());
    job->State = IDLE;
}

// While a run waits for its before script, the status line shows nothing of the last run.
TEST_F(ModelValuesTest, ARunStartsWithAnEmptyStatusLine) {
    const std::int64_t aid = jobOverFiles("status", 1);
    waitsForItsBeforeScript(*model->JobAt(0));
    {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        model->JobAt(0)->StatusText = "Sync file: /from/the/last/run";
    }
    engine::Controller controller(2ms);
    controller.Attach(*model);
    controller.StartScheduler();
    ASSERT_TRUE(model->startJob(aid).ok());
    std::optional<std::string> status;
    ASSERT_TRUE(waitUntil([&] { return (status = model->runningStatusText(aid)).has_value(); }));
    EXPECT_EQ(*status, "");
    EXPECT_TRUE(model->stopJob(aid).ok());
    controller.Stop();
    EXPECT_EQ(model->jobState(aid), IDLE);
}
