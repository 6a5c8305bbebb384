/*
 * Runs engine::Controller over an engine::Model loaded from a catalogue in a fresh data folder,
 * with the clock pinned and the zone set to UTC. Jobs are written with storeJob before
 * Model::LoadJobs reads them. The controller either runs its scheduler with a period
 * (StartScheduler, then Stop or destruction) or has RunCycle called directly, followed by
 * WaitForWorkers. Results are read through LogCount, the job's schedule fields, and a second Model
 * loaded from the same catalogue.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <thread>

#include "engine/controller.h"
#include "engine/model.h"
#include "store/catalogue_path.h"
#include "tests/common/test_support.h"
#include "utility/clock.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setTimeZone("UTC");
        ::setenv("XDG_DATA_HOME", freshFolder("xdg-data").c_str(), 1);
        source = freshFolder("src");
        writeFile(source + "/file", "content");
    }

    // Stores a job directly in the catalogue, as an earlier session would have left it.
    void storeJob(const std::string& name, int pattern, const std::string& block, std::int64_t start,
                  std::int64_t next, bool disabled = false) {
        // list is filled by OpenCatalogue but not used afterwards.
        JobList list;
        QSQL sql;
        sql.OpenCatalogue(list);
        JOB_t job;
        job.NAME = name;
        job.RECURRENCE_PATTERN = pattern;
        job.RECURRENCE_BLOCK = block;
        job.TIME_SCHEDULED = start;
        job.TIME_SCHEDULED_NEXT = next;
        job.DISABLED = disabled;
        auto location = std::make_unique<LOCATION_t>();
        // The location points back at the local job, which lives only until StoreJob returns.
        location->Job = &job;
        location->SOURCE = source + "/";
        // Each stored job gets its own empty target folder.
        location->TARGET = freshFolder("dst") + "/";
        job.Locations.push_back(std::move(location));
        ASSERT_TRUE(sql.StoreJob(job));
    }

    std::string source;
};

}  // namespace

// With a 20 ms period, the scheduler thread must start the due job by itself; waitUntil polls
// until one log exists and no job is busy.
TEST_F(ControllerTest, ADueJobStartsWithinOnePeriodAndItsScheduleMovesOn) {
    const std::int64_t now = 1797011460;
    utility::ManualClock clock(now);
    utility::ScopedClock use(clock);
    storeJob("due", RECUR_DAILY, "1,0,0,1,0,1", now - 86400, now);
    engine::Model model;
    model.LoadJobs();
    // The constructor argument sets the scheduler period; the tests below pass 1h so that only
    // explicit RunCycle calls start jobs.
    engine::Controller controller(20ms);
    controller.Attach(model);
    controller.StartScheduler();
    JOB_t* job = model.JobAt(0);
    ASSERT_TRUE(waitUntil([&] { return model.LogCount(*job) == 1 && !model.AnyJobBusy(); }));
    controller.Stop();
    EXPECT_EQ(job->TIME_SCHEDULED_NEXT, now + 86400);
    EXPECT_EQ(model.Store().LastResult, 101);
}

// Two jobs are due now and one in 60 seconds. The job in EDITING is skipped. After it returns to
// IDLE and the clock moves 60 seconds, it runs along with the later job, and the first job is not
// run again.
TEST_F(ControllerTest, CyclesStartDueJobsAndSkipEditedOnes) {
    const std::int64_t now = 1797011460;
    utility::ManualClock clock(now);
    utility::ScopedClock use(clock);
    storeJob("first", RECUR_DAILY, "1,0,0,1,0,1", now, now);
    storeJob("second", RECUR_DAILY, "1,0,0,1,0,1", now, now);
    storeJob("later", RECUR_DAILY, "1,0,0,1,0,1", now + 60, now + 60);
    engine::Model model;
    model.LoadJobs();
    JOB_t* first = model.JobAt(0);
    JOB_t* second = model.JobAt(1);
    JOB_t* later = model.JobAt(2);
    model.SetJobState(*second, EDITING);
    engine::Controller controller(1h);
    controller.Attach(model);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*first), 1u);
    EXPECT_EQ(model.LogCount(*second), 0u) << "a job being edited is never started";
    EXPECT_EQ(model.LogCount(*later), 0u);
    model.SetJobState(*second, IDLE);
    clock.advance(60);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*first), 1u);
    EXPECT_EQ(model.LogCount(*second), 1u);
    EXPECT_EQ(model.LogCount(*later), 1u);
}

// The enabled one-time job runs once and then shows "Disabled". The disabled one is skipped by
// cycles and runs once only through RequestRunNow, keeping its disabled flag and its next run. A
// further cycle runs neither, and the reloaded catalogue holds the disabled flag.
TEST_F(ControllerTest, OneTimeJobsDisableThemselvesAndRunNowRunsADisabledJobOnce) {
    const std::int64_t now = 1797011460;
    utility::ManualClock clock(now);
    utility::ScopedClock use(clock);
    storeJob("once", RECUR_NONE, "0", now - 10, now - 10);
    storeJob("manual", RECUR_NONE, "0", now - 10, now - 10, true);
    engine::Model model;
    model.LoadJobs();
    JOB_t* once = model.JobAt(0);
    JOB_t* manual = model.JobAt(1);
    engine::Controller controller(1h);
    controller.Attach(model);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*once), 1u);
    EXPECT_EQ(model.NextRunText(*once), "Disabled");
    EXPECT_EQ(model.LogCount(*manual), 0u);

    model.RequestRunNow(*manual);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*manual), 1u);
    EXPECT_TRUE(manual->DISABLED);
    EXPECT_EQ(manual->TIME_SCHEDULED_NEXT, now - 10);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*manual), 1u);
    EXPECT_EQ(model.LogCount(*once), 1u);

    engine::Model reloaded;
    reloaded.LoadJobs();
    EXPECT_TRUE(reloaded.JobAt(0)->DISABLED);
}

// A one-time job whose run dies before its log (killed, a power cut) stays due and enabled,
// so the next start catches the run up.
TEST_F(ControllerTest, AOneTimeJobWhoseRunNeverLoggedStaysDue) {
    const std::int64_t now = 1797011460;
    utility::ManualClock clock(now);
    utility::ScopedClock use(clock);
    // hold.sh writes its process id to "began" and then execs sleep, so that id is the sleep
    // process left running after the child dies.
    const std::string scripts = freshFolder("scripts");
    writeFile(scripts + "/hold.sh", "#!/bin/sh\necho $$ > began\nexec sleep 60\n");
    ::chmod((scripts + "/hold.sh").c_str(), 0755);
    // The scripting fields are set through a second catalogue write, because storeJob does not
    // take them.
    storeJob("once", RECUR_NONE, "0", now - 10, now - 10);
    {
        JobList list;
        QSQL sql;
        sql.OpenCatalogue(list);
        ASSERT_EQ(list.size(), 1u);
        list[0]->SCRIPTING = true;
        list[0]->SCRIPT_BEFORE = scripts + "/hold.sh";
        list[0]->SCRIPT_WAIT_TIME = 3600;
        ASSERT_TRUE(sql.StoreJob(*list[0]));
    }
    // The run is killed in the middle, with the program around it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::Model model;
        model.LoadJobs();
        engine::Controller controller(1h);
        controller.Attach(model);
        controller.RunCycle();
        // Waits up to 1000 × 10 ms for the script to begin.
        for (int i = 0; i < 1000 && !exists(scripts + "/began"); ++i) std::this_thread::sleep_for(10ms);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFSIGNALED tells the SIGKILL apart from the _exit(1) fallback.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(exists(scripts + "/began"));
    ::kill(std::stoi(readFile(scripts + "/began")), SIGKILL);

    engine::Model model;
    model.LoadJobs();
    JOB_t* once = model.JobAt(0);
    ASSERT_NE(once, nullptr);
    EXPECT_FALSE(once->DISABLED) << "disabled before its run was logged";
    EXPECT_EQ(model.LogCount(*once), 0u);
    // Only the in-memory job changes, so the catch-up run skips the script.
    once->SCRIPTING = false;
    engine::Controller controller(1h);
    controller.Attach(model);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*once), 1u) << "caught up";
    EXPECT_TRUE(once->DISABLED);
    engine::Model reloaded;
    reloaded.LoadJobs();
    EXPECT_TRUE(reloaded.JobAt(0)->DISABLED);
}

// The clock is one day and one hour after the stored start, so the job loads as overdue. The first
// cycle runs it and sets the next run back to start. The second runs it again and stores start + 2
// × 86400. The third starts nothing.
TEST_F(ControllerTest, AJobMissedWhileClosedRunsTwiceThenStoresItsNextRun) {
    const std::int64_t start = 1796976000;  // 08:00 UTC the day before
    utility::ManualClock clock(start + 86400 + 3600);
    utility::ScopedClock use(clock);
    storeJob("missed", RECUR_DAILY, "1,0,0,1,0,1", start, start);
    engine::Model model;
    model.LoadJobs();
    JOB_t* job = model.JobAt(0);
    ASSERT_TRUE(job->Overdue);
    engine::Controller controller(1h);
    controller.Attach(model);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(job->TIME_SCHEDULED_NEXT, start);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*job), 2u);
    EXPECT_EQ(job->TIME_SCHEDULED_NEXT, start + 2 * 86400);
    controller.RunCycle();
    controller.WaitForWorkers();
    EXPECT_EQ(model.LogCount(*job), 2u);
    engine::Model reloaded;
    reloaded.LoadJobs();
    EXPECT_EQ(reloaded.JobAt(0)->TIME_SCHEDULED_NEXT, start + 2 * 86400);
}

// 300 files of 20,000 bytes keep the runs busy long enough to be caught. The controller is
// destroyed at the end of its block while runs are active. After that, no job may be busy, and
// every job that logged must be IDLE with a readable run log.
TEST_F(ControllerTest, ShutdownDuringRunsStopsThemAndWaitsForEveryThread) {
    for (int i = 0; i < 300; ++i) writeFile(source + "/f" + std::to_string(i), std::string(20000, 'x'));
    const std::int64_t now = 1797011460;
    utility::ManualClock clock(now);
    utility::ScopedClock use(clock);
    for (int i = 0; i < 3; ++i) storeJob("job" + std::to_string(i), RECUR_DAILY, "1,0,0,1,0,1", now, now);
    auto model = std::make_unique<engine::Model>();
    model->LoadJobs();
    {
        engine::Controller controller(5ms);
        controller.Attach(*model);
        controller.StartScheduler();
        ASSERT_TRUE(waitUntil([&] { return model->AnyJobBusy(); }));
    }  // the controller goes first, and waits
    EXPECT_FALSE(model->AnyJobBusy());
    for (std::size_t i = 0; i < 3; ++i) {
        JOB_t* job = model->JobAt(i);
        if (job->Logs.empty()) continue;  // not started before the shutdown
        EXPECT_EQ(job->State, IDLE);
        std::string text;
        EXPECT_TRUE(model->ReadRunLog(*job->Logs.front(), text));
    }
    // The model is released only after the controller, which was attached to it, is gone.
    model.reset();
}
