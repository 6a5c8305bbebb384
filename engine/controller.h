#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store/records.h"

namespace engine {

class Model;
class RunProgress;

// Starts jobs when they fall due or are asked to run, each on a worker thread of its own. A
// scheduler thread looks for due jobs once per period. Stopping is cooperative: a job is told
// to stop through its state, and Stop waits for every thread before the model may go.
class Controller {
public:
    explicit Controller(std::chrono::milliseconds period = std::chrono::milliseconds(5000));
    // Stops the scheduler and every run, and waits for their threads.
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void Attach(Model& model);
    void SetProgress(RunProgress* progress) { progress_ = progress; }
    // Where a job that cannot be scheduled is reported, once per job (and again after the job
    // is saved): one line naming the job and the stored value. Standard error when not set.
    // Called by the scheduler thread without the model's lock.
    void SetProblemReporter(std::function<void(const std::string&)> reporter) { reporter_ = std::move(reporter); }
    void StartScheduler();
    // Ends the scheduler thread, asks every busy job to stop and waits for the workers, then
    // ends every script the runs left running (the program ends here).
    // Each stopped run still writes its log.
    void Stop();
    // Asks every busy job to stop (a queued run is cancelled) and returns at once; the
    // scheduler goes on.
    void StopRuns();

    // One scheduler cycle: starts every job due at the current time.
    void RunCycle();
    // Moves a due job into STARTING, advances or closes its schedule and starts its worker.
    // The caller holds the model's lock. False (nothing done) unless the job is IDLE or has a
    // queued run; false as well when no thread could be had (the job is then IDLE again).
    bool StartJob(JOB_t& job);
    // Starts an IDLE job at once as the scheduler starts a run-now request (its schedule moves
    // on as well), taking the model's lock itself; allowDeletions lets that run past the
    // mass-deletion guard. False as StartJob.
    bool StartNow(JOB_t& job, bool allowDeletions = false);
    // Number of worker threads not yet finished.
    std::size_t ActiveWorkers();
    // Waits until no worker thread is left.
    void WaitForWorkers();

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void SchedulerLoop();
    // Next runs a busy catalogue refused are stored again at the next cycles, one attempt
    // each (the caller holds the model's lock; nothing here ever waits with it held).
    void RetryPendingNextRuns();
    void ReapWorkers(bool all);

    Model* model_ = nullptr;
    RunProgress* progress_ = nullptr;
    std::function<void(const std::string&)> reporter_;
    const std::chrono::milliseconds period_;
    std::vector<JOB_t*> DueJobs;
    std::vector<std::int64_t> pendingNextRuns_;  // job ids

    std::thread scheduler_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;

    std::mutex workersMutex_;
    std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace engine
