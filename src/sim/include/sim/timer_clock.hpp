// SPDX-License-Identifier: MIT
#pragma once
// The time base of the link's timers. The program uses the monotonic clock; tests put a
// clock of their own behind the same interface and move it forward by hand, so timing
// rules are checked without waiting.
// Threads: every call from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace torvane {

class TimerClock {
public:
    virtual ~TimerClock() = default;
    // Seconds on this clock.
    virtual double now() const = 0;
    // The steady_clock instant at which this clock shows `seconds`, for a timed wait; nullopt
    // for a clock that does not move by itself (its waiters are woken through subscribe).
    virtual std::optional<std::chrono::steady_clock::time_point> wall_time_of(double seconds) const = 0;
    // Calls on_advance every time the clock moves by hand; returns an id for unsubscribe.
    // The monotonic clock never calls it.
    virtual std::uint64_t subscribe(std::function<void()> on_advance) = 0;
    virtual void unsubscribe(std::uint64_t id) = 0;
};

// The monotonic clock of the program.
TimerClock& steady_timer_clock();

}  // namespace torvane
