#pragma once

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "engine/model.h"
#include "engine/notify.h"
#include "tests/common/test_support.h"

namespace log_viewer_testing {

// Counts what the model posts, as the main window would receive it.
struct RecordingSink : engine::JobNotifySink {
    void post(int code) noexcept override {
        if (code == engine::NOTIFY_LOGS_CHANGED) ++logsChanged;
    }
    int logsChanged = 0;
};

// A model over a catalogue of its own (a fresh data folder per test), with jobs whose runs
// have the levels and log texts a test asks for.
struct Catalogue {
    Catalogue() {
        testing_support::setTimeZone("UTC0");
        ::setenv("XDG_DATA_HOME", testing_support::freshFolder("data").c_str(), 1);
        model = std::make_unique<engine::Model>();
        model->LoadJobs();
        model->SetWindow(&sink);
    }
    ~Catalogue() { model->SetWindow(nullptr); }

    JOB_t* addJob(const std::string& name) {
        auto job = std::make_unique<JOB_t>();
        job->NAME = name;
        job->SCRIPT_WAIT_TIME = 30;
        job->RECURRENCE_BLOCK = "0";
        job->DISABLED = true;  // never started by a scheduler, so only the runs made here exist
        JOB_t* added = model->AddJob(std::move(job));
        model->SaveJob(*added);
        return added;
    }

    // A finished run of the job that started at `started`, with its log file replaced by
    // `text`; the log's record.
    LOG_t* addRun(JOB_t* job, std::int64_t started, std::int32_t level, const std::string& text) {
        {
            std::lock_guard<std::recursive_mutex> g(model->Lock());
            job->CurrentLog = std::make_unique<LOG_t>();
            job->CurrentLog->Job = job;
            job->CurrentLog->Started = started;
            job->CurrentLog->Finished = started + 5;
            job->CurrentLog->STATUS_LEVEL = level;
        }
        model->SetJobState(*job, STARTING);
        model->SetJobState(*job, RUNNING);
        model->WriteRunLog(*job);
        std::lock_guard<std::recursive_mutex> g(model->Lock());
        for (auto& log : job->Logs)
            if (log->Started == started) {
                testing_support::writeFile(model->RunLogPath(*log), text);
                return log.get();
            }
        return nullptr;
    }

    std::string logPath(std::int64_t date) {
        LOG_t probe;
        probe.DATE = date;
        return model->RunLogPath(probe);
    }

    RecordingSink sink;
    std::unique_ptr<engine::Model> model;
};

}  // namespace log_viewer_testing
