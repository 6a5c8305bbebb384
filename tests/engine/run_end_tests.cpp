#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/controller.h"
#include "tests/engine/engine_fixture.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

}  // namespace

// While a before script keeps a job running, nothing may take the job's records from the run
// or start it twice; a stop ends the script's wait at once and the log says the run stopped.
TEST_F(EngineTest, ABusyJobRefusesEditsAndSecondStartsAndStopsWithinItsBeforeScript) {
    const std::string folder = dir("scripts");
    // Waits until released (at most a minute, so it can never outlive a failed test for long,
    // nor outlive its folder) and says when it has ended.
    writeFile(folder + "/wait.sh",
              "#!/bin/sh\ntouch began\nfor i in $(seq 1200); do { [ -e release ] || [ ! -e wait.sh ]; } && break; sleep 0.05; done\ntouch ended\n");
    ::chmod((folder + "/wait.sh").c_str(), 0755);
    JOB_t* job = addJob("busy");
    addLocation(job, dir("src"), dir("dst"));
    job->SCRIPTING = true;
    job->SCRIPT_BEFORE = folder + "/wait.sh";
    job->SCRIPT_WAIT_TIME = 3600;
    ASSERT_TRUE(model->SaveJob(*job));

    engine::Controller controller(1h);
    controller.Attach(*model);
    {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        model->RequestRunNow(*job);
        ASSERT_TRUE(controller.StartJob(*job));
    }
    ASSERT_TRUE(waitUntil([&] { return exists(folder + "/began"); }));
    ASSERT_EQ(model->GetJobState(job), RUNNING);
    {
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        EXPECT_FALSE(controller.StartJob(*job)) << "never a second run of the same job";
    }
    EXPECT_FALSE(model->SaveJob(*job));
    EXPECT_FALSE(model->ReloadJob(*job));
    EXPECT_FALSE(model->DeleteJob(job));
    EXPECT_FALSE(model->RemoveAllLocations(*job));
    EXPECT_FALSE(model->SetJobState(*job, IDLE));
    EXPECT_FALSE(model->SetJobState(*job, EDITING));
    EXPECT_FALSE(model->SetJobState(*job, STARTING));
    model->RequestRunNow(*job);
    EXPECT_EQ(model->GetJobState(job), RUNNING);
    EXPECT_EQ(model->LocationCount(*job), 1u);
    EXPECT_EQ(model->JobCount(), 1u);

    EXPECT_TRUE(model->SetJobState(*job, STOPPING));
    EXPECT_TRUE(model->SetJobState(*job, STOPPING)) << "a second stop is no fault";
    ASSERT_TRUE(waitUntil([&] { return model->GetJobState(job) == IDLE; })) << "the wait was cut short";
    // The stop ended the script itself: it never reaches its last line, released or not.
    writeFile(folder + "/release", "");
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(exists(folder + "/ended")) << "the script outlived the stopped run";
    controller.WaitForWorkers();
    ASSERT_EQ(job->Logs.size(), 1u);
    const std::string text = logText(*job->Logs.front());
    EXPECT_NE(text.find("\n[Anomaly]\nWARNING: The run was stopped, so its before script was ended: " + folder +
                        "/wait.sh\nWARNING: The run was stopped before it finished.\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(job->Logs.front()->STATUS_LEVEL, 1);

    // IDLE again: the moves of an edit are allowed, a stop of a job that does not run is not.
    EXPECT_FALSE(model->SetJobState(*job, STOPPING));
    EXPECT_TRUE(model->SetJobState(*job, EDITING));
    EXPECT_FALSE(model->SetJobState(*job, STOPPING)) << "an edited job has no run to stop";
    EXPECT_FALSE(model->SetJobState(*job, RUNNING));
    EXPECT_TRUE(model->ReloadJob(*job));
    EXPECT_EQ(model->GetJobState(job), IDLE);
    EXPECT_TRUE(model->SetJobState(*job, IDLE)) << "an abandoned edit";
    EXPECT_TRUE(model->SaveJob(*job));
    EXPECT_TRUE(model->DeleteJob(job));
}

TEST_F(EngineTest, OnlyARunThatWasStoppedSaysSo) {
    const std::string src = dir("src");
    for (int i = 0; i < 10; ++i) writeFile(src + "/f" + std::to_string(i), "data");
    JOB_t* job = addJob("whole");
    addLocation(job, src, dir("dst"));
    EXPECT_EQ(logText(run(job)).find("stopped"), std::string::npos);
    EXPECT_EQ(job->Logs.front()->STATUS_LEVEL, 0);

    JOB_t* stopped = addJob("part");
    addLocation(stopped, src, dir("dst"));
    engine_test::StopAfter stop(model.get(), stopped, 3);
    model->SetJobState(*stopped, STARTING);
    engine::RunJob(*model, *stopped, &stop);
    const std::string text = logText(*stopped->Logs.front());
    EXPECT_EQ(stopped->Logs.front()->STATUS_LEVEL, 1);
    EXPECT_NE(text.find(engine::kStoppedEntry), std::string::npos);
    EXPECT_EQ(text.find(engine::kStoppedEntry), text.rfind(engine::kStoppedEntry)) << "one entry";
}

// Disk full while the log is written: no file is left (neither half nor empty ones under other
// names), the row is still stored and the run is an error.
TEST_F(EngineTest, ARunLogThatCannotBeWrittenLeavesNoFile) {
    JOB_t* job = addJob("full");
    addLocation(job, dir("src"), dir("dst"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        job->NAME = std::string(3 << 20, 'n');  // in memory only: a log larger than the limit
        const rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job);
        const LOG_t& log = *job->Logs.front();
        std::string text;
        const bool ok = log.STATUS_LEVEL == 2 && log.AID > 0 && !model->ReadRunLog(log, text) &&
                        !exists(model->RunLogPath(log)) && ::rmdir(store::runLogFolder().c_str()) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the Logs folder holds no file";
    engine::Model reloaded;
    ASSERT_TRUE(reloaded.LoadJobs());
    ASSERT_EQ(reloaded.JobAt(0)->Logs.size(), 1u);
    EXPECT_EQ(reloaded.JobAt(0)->Logs.front()->STATUS_LEVEL, 2);
}

// A catalogue another program keeps busy: the run waits for it to store its row, but never
// with the model's lock held, so the front end's status display and other jobs go on.
TEST_F(EngineTest, TheLogRowWaitsForABusyCatalogueWithoutHoldingTheLock) {
    JOB_t* job = addJob("patient");
    addLocation(job, dir("src"), dir("dst"));
    model->Store().BusyAttempts = 60;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(model->Store().DatabasePath.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    model->SetJobState(*job, STARTING);
    std::thread worker([&] { engine::RunJob(*model, *job); });
    ASSERT_TRUE(waitUntil([&] { return model->GetJobState(job) == STOPPING; }));
    std::this_thread::sleep_for(100ms);
    bool lockFree = false;
    for (int i = 0; i < 300 && !lockFree; ++i) {
        lockFree = model->GetStatusText(*job, "<busy>") != "<busy>";
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(model->GetJobState(job), STOPPING) << "still waiting for the catalogue";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    worker.join();
    EXPECT_GT(job->Logs.front()->AID, 0);
    EXPECT_EQ(job->Logs.front()->STATUS_LEVEL, 0);
}
