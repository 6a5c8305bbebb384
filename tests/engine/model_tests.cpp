/*
 * Exercises the engine model's job bookkeeping on the EngineTest fixture. It covers the state
 * machine and its display names, notifications posted to a window sink, which jobs fall due, and
 * how lock contention affects status text. It also checks that removals are refused while a job is
 * busy, and what reload and delete leave on disk. Each test builds its jobs through the fixture's
 * helpers and then reads them back, either through the same model or through a freshly loaded
 * engine::Model.
 */
#include <atomic>
#include <thread>

#include "engine/notify.h"
#include "tests/engine/engine_fixture.h"
#include "utility/clock.h"

using namespace testing_support;

namespace {

// Counts job-state and log-change posts separately, using atomics so that posts from any thread
// are counted; other codes are ignored.
struct RecordingSink : engine::JobNotifySink {
    std::atomic<int> states{0}, logs{0};
    void post(int code) noexcept override {
        if (code == engine::NOTIFY_JOB_STATE) ++states;
        if (code == engine::NOTIFY_LOGS_CHANGED) ++logs;
    }
};

}  // namespace

// RUN_REQUESTED has no display name of its own and reads as STARTING, and any value outside the
// known states reads as UNKNOWN.
TEST_F(EngineTest, StatesTheirTextsAndNotifications) {
    RecordingSink sink;
    model->SetWindow(&sink);
    JOB_t* job = addJob("states");
    const std::pair<int, const char*> names[] = {{IDLE, "IDLE"},         {EDITING, "EDITING"}, {STARTING, "STARTING"},
                                                 {RUN_REQUESTED, "STARTING"}, {RUNNING, "RUNNING"}, {STOPPING, "STOPPING"},
                                                 {0, "UNKNOWN"},         {9, "UNKNOWN"}};
    for (auto& [state, name] : names) EXPECT_EQ(engine::StateDisplayName(state), name);
    // With no job, the model reports state 7, which StateName shows as UNKNOWN.
    EXPECT_EQ(model->GetJobState(nullptr), 7);
    EXPECT_EQ(model->StateName(nullptr), "UNKNOWN");

    // From IDLE, a run-now request marks the job STARTING, sets RunNowRequested and posts exactly
    // one state notice.
    model->RequestRunNow(*job);
    EXPECT_EQ(model->StateName(job), "STARTING");
    EXPECT_EQ(job->RunNowRequested, 1);
    EXPECT_EQ(sink.states, 1);
    EXPECT_TRUE(model->AnyJobBusy());
    model->RequestRunNow(*job);  // not IDLE: nothing changes, nothing is posted
    EXPECT_EQ(sink.states, 1);

    model->SetJobState(*job, STOPPING);  // a queued run is cancelled
    // Asking to stop a queued run that never started lands the job directly in IDLE, not STOPPING.
    EXPECT_EQ(job->State, IDLE);
    EXPECT_EQ(job->RunNowRequested, 0);
    EXPECT_EQ(sink.states, 2);
    model->SetJobState(*job, EDITING);
    // EDITING does not count as busy, so AnyJobBusy is false again.
    EXPECT_FALSE(model->AnyJobBusy());
}

TEST_F(EngineTest, NextRunTextAndDueJobs) {
    // The clock is pinned so that "now" equals due's scheduled time exactly; later falls one
    // second after it.
    utility::ManualClock clock(1797011460);
    utility::ScopedClock use(clock);
    JOB_t* due = addJob("due");
    due->TIME_SCHEDULED_NEXT = 1797011460;
    JOB_t* later = addJob("later");
    later->TIME_SCHEDULED_NEXT = 1797011461;
    JOB_t* disabled = addJob("disabled");
    disabled->DISABLED = true;
    JOB_t* editing = addJob("editing");
    editing->State = EDITING;
    EXPECT_EQ(model->NextRunText(*due), "Fri 12/11/2026 05:51 PM");
    EXPECT_EQ(model->NextRunText(*disabled), "Disabled");

    std::vector<JOB_t*> list;
    // Only due qualifies here: later is one second ahead, disabled is disabled, and editing is in
    // EDITING.
    model->CollectDueJobs(1797011460, list);
    EXPECT_EQ(list, std::vector<JOB_t*>{due});
    model->RequestRunNow(*disabled);
    model->RequestRunNow(*later);
    // The list is passed in non-empty, and due appears once in the result, so the call replaces
    // its contents rather than appending. Run-now requests make later and disabled due regardless
    // of schedule. They come back in job order, not in request order.
    model->CollectDueJobs(1797011460, list);
    EXPECT_EQ(list, (std::vector<JOB_t*>{due, later, disabled}));

    // DisableJob is persisted, which the freshly loaded model confirms below.
    model->DisableJob(*due);
    EXPECT_EQ(model->NextRunText(*due), "Disabled");
    engine::Model reloaded;
    reloaded.LoadJobs();
    EXPECT_TRUE(reloaded.JobAt(0)->DISABLED);
}

// GetStatusText gives up and returns the caller's fallback when another thread holds the model
// lock, instead of blocking.
TEST_F(EngineTest, StatusTextFallsBackWhileAnotherThreadHoldsTheLock) {
    JOB_t* job = addJob("status");
    model->SetStatusText(*job, "Copy file: /x");
    EXPECT_EQ(model->GetStatusText(*job, "fallback"), "Copy file: /x");
    std::atomic<bool> locked{false}, release{false};
    // Holds the model's lock until released, so the main thread's read below meets contention.
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        locked = true;
        while (!release) std::this_thread::yield();
    });
    while (!locked) std::this_thread::yield();
    EXPECT_EQ(model->GetStatusText(*job, ""), "");
    release = true;
    holder.join();
}

// Every busy state refuses every kind of removal, and the job's lists stay intact for the EDITING
// checks that follow.
TEST_F(EngineTest, RemovalsAreRefusedWhileTheJobIsBusy) {
    JOB_t* job = addJob("busy");
    LOCATION_t* first = addLocation(job, "/a", "/b");
    addLocation(job, "/c", "/d");
    exclude(first, "/a/x");
    exclude(first, "/a/y");
    for (int state : {STARTING, RUN_REQUESTED, RUNNING, STOPPING}) {
        job->State = state;
        EXPECT_FALSE(model->RemoveExclusion(first->Exclusions[0].get()));
        EXPECT_FALSE(model->RemoveLocation(first));
        EXPECT_FALSE(model->RemoveAllLocations(*job));
        EXPECT_FALSE(model->DeleteJob(job));
    }
    job->State = EDITING;
    // Removing the second exclusion leaves only the first one, "/a/x".
    EXPECT_TRUE(model->RemoveExclusion(first->Exclusions[1].get()));
    ASSERT_EQ(first->Exclusions.size(), 1u);
    EXPECT_EQ(first->Exclusions[0]->VALUE, "/a/x");
    EXPECT_TRUE(model->RemoveLocation(job->Locations[1].get()));
    ASSERT_EQ(job->Locations.size(), 1u);
    // The source "/a" reads back with a trailing slash.
    EXPECT_EQ(job->Locations[0]->SOURCE, "/a/");
    EXPECT_TRUE(model->RemoveAllLocations(*job));
    EXPECT_TRUE(job->Locations.empty());
}

TEST_F(EngineTest, ReloadDiscardsEditsAndDeleteKeepsLogFiles) {
    const std::string src = dir("src");
    JOB_t* job = addJob("kept");
    addLocation(job, src, dir("dst"));
    // The job must be stored before ReloadJob has anything to restore from.
    ASSERT_TRUE(model->SaveJob(*job));
    LOG_t& log = run(job);
    // The log path is captured now, because the job and its in-memory logs are gone after
    // DeleteJob.
    const std::string logFile = model->RunLogPath(log);

    job->NAME = "changed";
    // Put in EDITING so that RemoveAllLocations is not refused as it would be in a busy state.
    job->State = EDITING;
    model->RemoveAllLocations(*job);
    // Reloading restores the stored name and location and returns the job to IDLE.
    model->ReloadJob(*job);
    EXPECT_EQ(job->NAME, "kept");
    EXPECT_EQ(job->Locations.size(), 1u);
    EXPECT_EQ(job->State, IDLE);

    EXPECT_TRUE(model->DeleteJob(job));
    EXPECT_EQ(model->JobCount(), 0u);
    // Deleting the job removes it from the catalogue but leaves its run log file on disk.
    EXPECT_TRUE(exists(logFile));
    engine::Model reloaded;
    reloaded.LoadJobs();
    EXPECT_EQ(reloaded.JobCount(), 0u);
}
