#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/model.h"
#include "shell/Form1_Main.h"
#include "store/catalogue_path.h"
#include "tests/common/test_support.h"
#include "ui/message_box.h"
#include "ui/settings.h"
#include "utility/clock.h"

namespace shell_testing {

using namespace std::chrono_literals;

// A catalogue, run logs and settings of nobody: each test starts from nothing.
inline void resetUserFiles() {
    QDir(QString::fromStdString(store::strandkeepDataFolder())).removeRecursively();
    QFile::remove(ui::Settings().fileName());
    ui::MessageBoxSeam::clear();
}

struct JobSpec {
    std::string name;
    std::string source;  // empty: no location
    std::string target;
    bool disabled = true;
    std::string beforeScript;  // waited for up to a minute
};

// A before script that keeps its run busy for half a minute unless the run is stopped.
inline std::string slowScript() {
    const std::string path = testing_support::freshFolder("script") + "/wait.sh";
    testing_support::writeFile(path, "#!/bin/sh\nsleep 30\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// Stores a job the way the editor would and returns its AID.
inline std::int64_t storeJob(const JobSpec& spec) {
    engine::Model model;
    model.LoadJobs();
    auto job = std::make_unique<JOB_t>();
    job->NAME = spec.name;
    job->SCRIPT_WAIT_TIME = 30;
    job->RECURRENCE_BLOCK.assign(1, '0');  // (an assignment of "0" trips a false -Wrestrict in g++ 12)
    job->DISABLED = spec.disabled;
    if (!spec.beforeScript.empty()) {
        job->SCRIPTING = true;
        job->SCRIPT_BEFORE = spec.beforeScript;
        job->SCRIPT_WAIT_TIME = 60;
    }
    job->TIME_SCHEDULED = job->TIME_SCHEDULED_NEXT = utility::currentClock().now() + 86400;
    JOB_t* added = model.AddJob(std::move(job));
    if (!spec.source.empty()) {
        auto location = std::make_unique<LOCATION_t>();
        location->Job = added;
        location->SOURCE = spec.source + "/";
        location->TARGET = spec.target + "/";
        added->Locations.push_back(std::move(location));
    }
    if (!model.SaveJob(*added)) return 0;
    return added->AID;
}

// A job marked as running without a run behind it, through the moves the model allows. It
// stays busy (STOPPING after a stop request) until the window ends.
inline bool markRunning(engine::Model& model, JOB_t& job) {
    return model.SetJobState(job, STARTING) && model.SetJobState(job, RUNNING);
}

inline TForm1::StartOptions fastOptions(bool tray = false) {
    TForm1::StartOptions options;
    options.trayAvailable = tray;
    options.schedulerPeriod = 20ms;
    return options;
}

// A started and shown main window; the test ends it through its safe exit.
inline std::unique_ptr<TForm1> openWindow(const TForm1::StartOptions& options) {
    auto form = std::make_unique<TForm1>(options);
    if (!form->start()) return nullptr;
    form->showAtStart();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return form;
}

inline void closeWindow(std::unique_ptr<TForm1>& form) {
    if (!form) return;
    form->exitProgram();
    form.reset();
}

}  // namespace shell_testing
