/*
 * Shows a live progress line on standard error while runs go on. The constructor starts a drawer
 * thread, but only when the line is enabled and standard error is a terminal. `counters` records
 * the latest job and figures under `mutex_`. `draw` copies those figures under the same lock and
 * writes one line fitted to the terminal width. `finish` wakes and joins the drawer once, then
 * clears the line; the destructor calls it too.
 */
#include "cli/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "cli/terminal_text.h"
#include "engine/model.h"

namespace cli {

// Every other method returns early when `enabled_` is false, so nothing is ever written to a pipe
// or file.
ProgressLine::ProgressLine(engine::Model& model, bool enabled) : model_(model), enabled_(enabled && ::isatty(2)) {
    if (enabled_) drawer_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            while (!stop_) {
                lock.unlock();
                draw();
                lock.lock();
                // The predicate ends the wait as soon as `finish` sets `stop_` and notifies, so
                // the loop exits without waiting out the 200 ms.
                wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_.load(); });
            }
        });
}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::counters(const JOB_t& job, std::uint64_t seen, std::uint64_t copied, std::uint64_t bytes) {
    if (!enabled_) return;
    std::lock_guard<std::mutex> g(mutex_);
    job_ = &job;
    seen_ = seen;
    copied_ = copied;
    bytes_ = bytes;
}

void ProgressLine::draw() {
    std::string line;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Nothing is drawn until `counters` has supplied a job.
        if (!job_) return;
        const utility::QUTILITY& u = model_.Utility();
        line = "seen " + u.u64ToText(seen_) + ", copied " + u.u64ToText(copied_) + ", " + u.sizeText(bytes_) + " | " +
               escapeControls(model_.GetStatusText(*job_, ""));
    }
    winsize ws{};
    // One column short of the terminal width, so the cursor never wraps: 120 columns gives 119.
    // The fallback is 79 when the query fails or reports one column or fewer.
    const std::size_t width = ::ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 ? ws.ws_col - 1 : 79;
    if (line.size() > width) {
        // Cut on a character boundary: never half a UTF-8 sequence.
        std::size_t cut = width;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
        line.resize(cut);
    }
    // `\r` returns to the line start and `\033[K` clears the rest of the line, so a shorter line
    // leaves no leftover characters.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
}

void ProgressLine::finish() {
    if (!enabled_) return;
    {
        std::lock_guard<std::mutex> g(wakeMutex_);
        // `exchange` lets only the first call proceed, so the destructor after an explicit
        // `finish` neither joins nor clears twice.
        if (stop_.exchange(true)) return;
    }
    wake_.notify_all();
    if (drawer_.joinable()) drawer_.join();
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace cli
