/*
 * Keeps the clock in use behind an atomic pointer starting at the system clock; each ScopedClock
 * swaps its clock in and restores the previous one when it goes.
 */
#include "utility/clock.h"

#include <ctime>

namespace utility {

namespace {

class SystemClock final : public Clock {
public:
    std::int64_t now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

const SystemClock systemClock;
std::atomic<const Clock*> active{&systemClock};

}  // namespace

const Clock& currentClock() { return *active.load(); }

ScopedClock::ScopedClock(const Clock& clock) : previous_(active.exchange(&clock)) {}
ScopedClock::~ScopedClock() { active.store(previous_); }

}  // namespace utility
