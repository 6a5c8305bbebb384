/*
 * Runs jobs for an attached model. StartScheduler starts one thread that calls RunCycle, then
 * sleeps for the period or until Stop wakes it. Under the model's recursive lock, each cycle
 * retries next runs the store refused as busy and hands every due job to StartJob. StartJob moves
 * the job to STARTING, advances or closes its schedule and gives it a worker thread, kept in
 * workers_ under workersMutex_ until ReapWorkers joins it. Stop ends the scheduler, asks runs to
 * stop, joins every worker and then ends scripts the runs left running.
 */
#include "engine/controller.h"

#include <cstdio>
#include <system_error>

#include "engine/model.h"
#include "engine/run_job.h"
#include "engine/script_processes.h"
#include "scheduler/advance.h"
#include "utility/control_escape.h"

namespace engine {

Controller::Controller(std::chrono::milliseconds period) : period_(period) {}

Controller::~Controller() { Stop(); }

void Controller::Attach(Model& model) { model_ = &model; }

void Controller::StartScheduler() {
    // The check and the start share wakeMutex_ with Stop; a second call while the thread runs does
    // nothing.
    std::lock_guard<std::mutex> g(wakeMutex_);
    if (scheduler_.joinable() || !model_) return;
    stopping_ = false;
    scheduler_ = std::thread([this] { SchedulerLoop(); });
}

void Controller::SchedulerLoop() {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    while (!stopping_) {
        // The lock is dropped around the cycle so Stop can set stopping_ meanwhile. The predicate
        // is checked under the lock, so a notify sent before the wait began is not lost.
        lock.unlock();
        RunCycle();
        lock.lock();
        wake_.wait_for(lock, period_, [this] { return stopping_; });
    }
}

void Controller::RunCycle() {
    if (!model_) return;
    // Joined before the model's lock is taken; a worker marked done has only its return left, so
    // the join is short.
    ReapWorkers(false);
    const std::int64_t now = model_->Utility().now();
    std::vector<std::string> problems;
    {
        std::lock_guard<std::recursive_mutex> g(model_->Lock());
        RetryPendingNextRuns();
        model_->CollectDueJobs(now, DueJobs);
        for (JOB_t* job : DueJobs) StartJob(*job);
        // JobAt gives null past the last job, which ends the loop.
        for (std::size_t i = 0; JOB_t* job = model_->JobAt(i); ++i) {
            if (job->ScheduleProblem.empty() || job->ScheduleProblemReported) continue;
            job->ScheduleProblemReported = true;
            problems.push_back("job \"" + utility::escapeControls(job->NAME) + "\" (id " + std::to_string(job->AID) +
                               ") cannot be scheduled and runs only when started by hand: " + job->ScheduleProblem);
        }
    }
    // Reported after the lock is released, so a slow reporter never holds up anything that waits
    // for the model.
    for (const std::string& problem : problems) {
        if (reporter_) {
            reporter_(problem);
        } else {
            std::fprintf(stderr, "Strandkeep: %s\n", problem.c_str());
            std::fflush(stderr);
        }
    }
}

bool Controller::StartJob(JOB_t& job) {
    // Only an IDLE job or a queued run may start: never a second run of a busy job.
    if (!model_->SetJobState(job, STARTING)) return false;
    // A one-time job started by hand (pattern 0, RunNowRequested 1) takes this branch and is not
    // disabled after its run. A busy refusal queues the id for RetryPendingNextRuns.
    if (job.RECURRENCE_PATTERN != 0 || job.RunNowRequested == 1) {
        if (!scheduler::AdvanceNextRun(job, model_->Store()) && model_->Store().LastWasBusy())
            pendingNextRuns_.push_back(job.AID);
    } else {
        job.DisableAfterRun = true;  // a one-time job that fell due does not start again by itself
    }
    // Only the user's own request lets a run past the mass-deletion guard, never a schedule.
    const bool allowDeletions = job.RunNowRequested == 1 && job.AllowDeletionsOnce;
    // Both flags are cleared before the worker starts, so a later scheduled run never inherits the
    // permission.
    job.AllowDeletionsOnce = false;
    job.RunNowRequested = 0;

    auto worker = std::make_unique<Worker>();
    // The raw pointer lets the thread set done after the unique_ptr has moved into workers_. The
    // Worker lives on the heap, so its address does not change.
    Worker* w = worker.get();
    try {
        Model* model = model_;
        RunProgress* progress = progress_;
        // Held until the push, so ReapWorkers cannot touch the list while the new entry goes in.
        std::lock_guard<std::mutex> g(workersMutex_);
        // The model and progress pointers are copied, so a later Attach or SetProgress does not
        // change a running job's.
        w->thread = std::thread([model, progress, &job, w, allowDeletions] {
            RunJob(*model, job, progress, allowDeletions);
            w->done = true;
        });
        workers_.push_back(std::move(worker));
    } catch (const std::system_error&) {
        // No thread could be had: the job must not stay STARTING for ever, and stays due.
        job.DisableAfterRun = false;
        model_->EndRunState(job);
        return false;
    }
    return true;
}

bool Controller::StartNow(JOB_t& job, bool allowDeletions) {
    std::lock_guard<std::recursive_mutex> g(model_->Lock());
    // The same lock covers the request and the start, so the scheduler cannot start the job in
    // between.
    model_->RequestRunNow(job, allowDeletions);
    return StartJob(job);
}

void Controller::RetryPendingNextRuns() {
    std::vector<std::int64_t> still;
    for (const std::int64_t id : pendingNextRuns_) {
        JOB_t* job = nullptr;
        // A linear search by id; the last match wins.
        for (std::size_t i = 0; JOB_t* j = model_->JobAt(i); ++i)
            if (j->AID == id) job = j;
        if (!job) continue;  // deleted meanwhile
        // Only a busy refusal stays queued; any other failure drops the id.
        if (!model_->Store().StoreNextRun(*job, job->TIME_SCHEDULED_NEXT) && model_->Store().LastWasBusy())
            still.push_back(id);
    }
    pendingNextRuns_.swap(still);
}

void Controller::ReapWorkers(bool all) {
    // Workers are moved out under the mutex and joined after it is released. With all set, running
    // workers are joined too, which waits for their runs to end.
    std::list<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard<std::mutex> g(workersMutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : finished)
        if (w->thread.joinable()) w->thread.join();
}

std::size_t Controller::ActiveWorkers() {
    std::lock_guard<std::mutex> g(workersMutex_);
    std::size_t active = 0;
    for (auto& w : workers_) active += w->done ? 0 : 1;
    return active;
}

void Controller::WaitForWorkers() { ReapWorkers(true); }

void Controller::Stop() {
    {
        std::lock_guard<std::mutex> g(wakeMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Once the scheduler has been joined, no new job can start during the shutdown below.
    if (scheduler_.joinable()) scheduler_.join();
    ScriptProcesses& scripts = LeftRunningScripts();
    scripts.SetProgramEnding(true);
    // Their grace time runs while the runs stop.
    scripts.AskAllToEnd();
    StopRuns();
    // There is no time limit: a run that never acts on STOPPING keeps Stop here.
    ReapWorkers(true);
    // No script a run started outlives the program: what the runs left running ends now.
    scripts.EndAll();
    scripts.SetProgramEnding(false);
    // One last attempt once every worker has ended. The lock is taken here because the other
    // caller, RunCycle, already holds it.
    if (model_ && !pendingNextRuns_.empty()) {
        std::lock_guard<std::recursive_mutex> g(model_->Lock());
        RetryPendingNextRuns();
    }
}

void Controller::StopRuns() {
    if (!model_) return;
    std::lock_guard<std::recursive_mutex> g(model_->Lock());
    for (std::size_t i = 0; JOB_t* job = model_->JobAt(i); ++i)
        if (IsBusyState(job->State)) model_->SetJobState(*job, STOPPING);
}

}  // namespace engine
