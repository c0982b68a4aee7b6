// SPDX-License-Identifier: MIT
#include "sim/clock_wait.hpp"

#include <chrono>

namespace torvane {

bool wait_on_clock(TimerClock& clock, Event& stop, double seconds) {
    const double due = clock.now() + (seconds > 0 ? seconds : 0.0);
    if (const auto wall = clock.wall_time_of(due)) {
        for (;;) {
            const double left = std::chrono::duration<double>(*wall - std::chrono::steady_clock::now()).count();
            if (left <= 0) return stop.is_set();
            if (stop.wait(left)) return true;
        }
    }
    // A clock moved by hand: every step wakes the wait to look at the time again.
    const std::uint64_t subscription = clock.subscribe([&stop] { stop.notify(); });
    const bool stopped = stop.wait_or([&clock, due] { return clock.now() >= due; });
    clock.unsubscribe(subscription);
    return stopped;
}

}  // namespace torvane
