// SPDX-License-Identifier: MIT
#pragma once
// The program's one time base, TimerClock: the link's timers, its send pacing and reconnect
// pauses, the supervisor's scan interval and scan cache, and the bridge run's pauses all
// read it. The program uses the monotonic clock; tests put a clock of their own behind the
// same interface and move it forward by hand, so timing rules are checked without waiting.
// Threads: every call from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/event.hpp"

namespace torvane {

inline double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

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

    // Waits until `seconds` have passed on this clock or stop is up: true when stop is up
    // (at once if it already is), false when the time ran out. A negative time counts as 0.
    // On the monotonic clock one timed wait; on a clock moved by hand every step wakes it.
    virtual bool wait(Event& stop, double seconds);
    // As wait, but it also ends (false) once done() holds. done is tested as the wait begins
    // and again whenever stop is raised or notified or the clock moves by hand, under the
    // event's lock: it must not take a lock held by a caller of stop.set() or stop.notify().
    virtual bool wait_or(Event& stop, double seconds, const std::function<bool()>& done);
};

// The monotonic clock of the program.
TimerClock& steady_timer_clock();

// The one "pause that a stop ends early" of the program: clock.wait(stop, seconds).
inline bool wait_on_clock(TimerClock& clock, Event& stop, double seconds) { return clock.wait(stop, seconds); }
// The same pause that also ends once done() holds (see TimerClock::wait_or).
inline bool wait_on_clock(TimerClock& clock, Event& stop, double seconds, const std::function<bool()>& done) {
    return clock.wait_or(stop, seconds, done);
}

}  // namespace torvane
