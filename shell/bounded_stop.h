#pragma once

#include <chrono>
#include <functional>

namespace engine {
class Controller;
}

namespace shell {

// Stops the controller (scheduler and every run; each stopped run writes its log) and waits
// for its threads, at most `bound`. True when everything ended in time. On false a worker is
// stuck in a call that does not return (a dead network mount): the caller must end the
// process without destroying the model or the controller, which that worker still uses.
bool stopWithin(engine::Controller& controller, std::chrono::milliseconds bound);

// Runs work on a thread of its own and waits for it at most `bound`; true when it finished.
// On false the thread is left running (detached) with what work captured.
bool finishesWithin(std::function<void()> work, std::chrono::milliseconds bound);

// Ends the process at once with status 0, after saying on stderr that a run did not stop in
// time. Nothing is destroyed: a stuck worker may still be using the model.
[[noreturn]] void endWithoutFreeing();

}  // namespace shell
