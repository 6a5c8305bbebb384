#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/progress.h"

namespace engine {
class Model;
}

namespace cli {

// One line on standard error that shows a run's progress, redrawn a few times a second, only
// when standard error is a terminal.
class ProgressLine : public engine::RunProgress {
public:
    ProgressLine(engine::Model& model, bool enabled);
    ~ProgressLine() override;
    void counters(const JOB_t& job, std::uint64_t seen, std::uint64_t copied, std::uint64_t bytes) override;
    void finish();

private:
    void draw();

    engine::Model& model_;
    const bool enabled_;
    std::mutex mutex_;
    const JOB_t* job_ = nullptr;
    std::uint64_t seen_ = 0, copied_ = 0, bytes_ = 0;
    std::atomic<bool> stop_{false};
    // Wakes the drawer at once when the runs end, so the command never waits out a redraw.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread drawer_;
};

}  // namespace cli
