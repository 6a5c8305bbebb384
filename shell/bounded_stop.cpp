/*
 * Runs a controller's stop on a thread of its own so the caller can give up after a bound, and
 * ends the process without destructors when it must. finishesWithin waits on a condition variable
 * for the worker thread and detaches the thread on time-out. stopWithin wraps Controller::Stop in
 * that wait, stopInBackground leaves the wait to the caller through a shared future, and
 * endWithoutFreeing reports the problem and exits at once.
 */
#include "shell/bounded_stop.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/controller.h"

namespace shell {

bool finishesWithin(std::function<void()> work, std::chrono::milliseconds bound) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Held by a shared_ptr so that a detached worker still has its mutex and flag after this
    // function has returned.
    auto shared = std::make_shared<Shared>();
    std::thread worker([work = std::move(work), shared] {
        work();
        std::lock_guard<std::mutex> g(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->done.wait_for(lock, bound, [&] { return shared->finished; })) {
        lock.unlock();
        worker.join();
        return true;
    }
    // A joinable std::thread must not be destroyed, so on time-out the thread is detached and
    // keeps running with its captures.
    worker.detach();
    return false;
}

bool stopWithin(engine::Controller& controller, std::chrono::milliseconds bound) {
    // On time-out the stopper still refers to the controller; the caller ends the process
    // before anything is freed.
    return finishesWithin([&controller] { controller.Stop(); }, bound);
}

std::shared_future<void> stopInBackground(engine::Controller& controller) {
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> future = done->get_future().share();
    std::thread([&controller, done] {
        controller.Stop();
        done->set_value();
    }).detach();
    return future;
}

void endWithoutFreeing(int status) {
    std::fputs("Strandkeep: a running job did not stop in time (a file system that does not answer?); "
               "ending without waiting for it. Its log says it was cut off.\n", stderr);
    // _exit neither flushes stdio nor runs destructors, so the message is flushed first.
    std::fflush(stderr);
    ::_exit(status);
}

}  // namespace shell
