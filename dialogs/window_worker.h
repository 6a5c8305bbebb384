#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace dialogs {

// Ends a window's worker thread without letting a stuck one hold the window (or the program's
// exit) up: waits at most `patience` for `done`, then joins; a worker that has not answered by
// then (a file system that no longer answers) is left to end by itself. The caller has asked
// it to stop already, and the worker may then touch only state it shares with the window by
// ownership, never the window itself.
inline void endWorker(std::thread& worker, const std::atomic<bool>& done,
                      std::chrono::milliseconds patience = std::chrono::seconds(2)) {
    if (!worker.joinable()) return;
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done) worker.join();
    else worker.detach();
}

}  // namespace dialogs
