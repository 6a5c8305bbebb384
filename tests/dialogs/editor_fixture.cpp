/*
 * Fixtures for editor tests: a model loaded from an empty catalogue of its own, jobs added to it
 * and saved, and a way to set a job's state the way a run would.
 */
#include "editor_fixture.h"

#include <cstdlib>
#include <mutex>

#include "tests/common/test_support.h"

namespace editor_testing {

std::unique_ptr<engine::Model> freshModel() {
    ::setenv("XDG_DATA_HOME", testing_support::freshFolder("xdg-data").c_str(), 1);
    // XDG_DATA_HOME is set before the model is built and loaded, so it finds the new, empty
    // folder.
    auto model = std::make_unique<engine::Model>();
    model->LoadJobs();
    return model;
}

JOB_t* storedJob(engine::Model& model, const std::string& name,
                 std::initializer_list<std::pair<std::string, std::string>> locations) {
    auto job = std::make_unique<JOB_t>();
    job->NAME = name;
    job->SCRIPT_WAIT_TIME = 30;
    job->DISABLED = true;
    job->RECURRENCE_BLOCK = "0";
    // Locations point at the job the model now holds, and SaveJob writes them out together with
    // it.
    JOB_t* added = model.AddJob(std::move(job));
    for (const auto& [source, target] : locations) {
        auto location = std::make_unique<LOCATION_t>();
        location->Job = added;
        location->SOURCE = source;
        location->TARGET = target;
        added->Locations.push_back(std::move(location));
    }
    model.SaveJob(*added);
    return added;
}

void setState(engine::Model& model, JOB_t& job, std::int32_t state) {
    std::lock_guard<std::recursive_mutex> g(model.Lock());
    job.State = state;
}

}  // namespace editor_testing
