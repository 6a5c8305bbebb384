#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "engine/model.h"
#include "engine/progress.h"
#include "engine/run_job.h"
#include "store/catalogue_path.h"
#include "tests/common/test_support.h"

// A model over a catalogue of its own, with helpers to build jobs over real folders.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::setTimeZone("UTC");
        ::setenv("XDG_DATA_HOME", testing_support::freshFolder("xdg-data").c_str(), 1);
        model = std::make_unique<engine::Model>();
        model->LoadJobs();
    }

    JOB_t* addJob(const std::string& name) {
        auto job = std::make_unique<JOB_t>();
        job->NAME = name;
        job->SCRIPT_WAIT_TIME = 30;
        job->RECURRENCE_BLOCK = "0";
        JOB_t* added = model->AddJob(std::move(job));
        EXPECT_TRUE(model->SaveJob(*added));
        return added;
    }

    LOCATION_t* addLocation(JOB_t* job, const std::string& source, const std::string& target, bool mirror = false,
                            const std::string& structure = "") {
        auto location = std::make_unique<LOCATION_t>();
        location->Job = job;
        location->SOURCE = source + "/";
        location->TARGET = target + "/";
        location->TARGET_STRUCTURE = structure;
        location->REMOVE_TARGETS = mirror;
        job->Locations.push_back(std::move(location));
        return job->Locations.back().get();
    }

    static void exclude(LOCATION_t* location, const std::string& value, int type = EXCLUSION_PATH) {
        auto exclusion = std::make_unique<EXCLUSION_t>();
        exclusion->Location = location;
        exclusion->VALUE = value;
        exclusion->TYPE = type;
        location->Exclusions.push_back(std::move(exclusion));
    }

    // Runs the job on this thread as a worker thread would, and returns its newest log.
    LOG_t& run(JOB_t* job) {
        model->SetJobState(*job, STARTING);
        engine::RunJob(*model, *job);
        EXPECT_EQ(job->State, IDLE);
        return *job->Logs.front();
    }

    std::string logText(const LOG_t& log) {
        std::string text;
        model->ReadRunLog(log, text);
        return text;
    }

    // Lets a run as another user (runUnprivileged) write the run log and its catalogue row.
    static void openCatalogueToEveryone() {
        ::chmod(store::strandkeepDataFolder().c_str(), 0777);
        ::chmod((store::strandkeepDataFolder() + "Strandkeep.db").c_str(), 0666);
        ::chmod(::getenv("XDG_DATA_HOME"), 0777);
        ::chmod((std::string(::getenv("XDG_DATA_HOME")) + "/Quenlow").c_str(), 0777);
    }

    static std::string dir(const std::string& hint) { return testing_support::freshFolder(hint); }
    static void mkdirs(const std::string& path) { ::mkdir(path.c_str(), 0755); }

    std::unique_ptr<engine::Model> model;
};

namespace engine_test {

// Asks the job to stop once a number of entries have been handled.
struct StopAfter : engine::RunProgress {
    engine::Model* model;
    JOB_t* job;
    int left;
    StopAfter(engine::Model* m, JOB_t* j, int n) : model(m), job(j), left(n) {}
    void counters(const JOB_t&, std::uint64_t, std::uint64_t, std::uint64_t) override {
        if (--left == 0) model->SetJobState(*job, STOPPING);
    }
};

}  // namespace engine_test
