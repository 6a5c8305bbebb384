#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace engine {
class Controller;
}

namespace shell {

// Stops the controller (scheduler and every run; each stopped run writes its log) and waits
// for its threads, at most `bound`. True when everything ended in time. On false a worker is
// stuck in a call that does not return (a dead network mount): the caller must end the
// process without destroying the model or the controller, which that worker still uses.
bool stopWithin(engine::Controller& controller, std::chrono::milliseconds bound);

// Starts the controller's stop (as stopWithin) on a thread of its own and returns at once; the
// future is ready when the stop ended. The caller waits on it with its bound.
std::shared_future<void> stopInBackground(engine::Controller& controller);

// The exit status of a program that had to abandon a run.
inline constexpr int kExitRunCutOff = 1;

// Runs work on a thread of its own and waits for it at most `bound`; true when it finished.
// On false the thread is left running (detached) with what work captured.
bool finishesWithin(std::function<void()> work, std::chrono::milliseconds bound);

// Ends the process at once with the status (kExitRunCutOff: never reported as success), after
// saying on stderr that a run did not stop in time. Nothing is destroyed: a stuck worker may
// still be using the model.
[[noreturn]] void endWithoutFreeing(int status = kExitRunCutOff);

}  // namespace shell
