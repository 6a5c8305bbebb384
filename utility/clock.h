#pragma once

#include <atomic>
#include <cstdint>

namespace utility {

// Where "now" comes from. Production reads the system clock; tests put a ManualClock in its
// place for as long as a ScopedClock lives, so every layer can be run at a chosen moment.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 UTC.
    virtual std::int64_t now() const = 0;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start = 0) : now_(start) {}
    std::int64_t now() const override { return now_.load(); }
    void set(std::int64_t t) { now_.store(t); }
    void advance(std::int64_t seconds) { now_.fetch_add(seconds); }

private:
    std::atomic<std::int64_t> now_;
};

// The clock in use now.
const Clock& currentClock();

// Puts a clock in place of the system clock until it goes out of scope.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

}  // namespace utility
