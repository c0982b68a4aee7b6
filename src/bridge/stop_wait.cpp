// SPDX-License-Identifier: MIT
#include "stop_wait.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/event.hpp"
#include "core/shutdown_flag.hpp"

namespace torvane {

bool wait_for_stop(TimerClock& clock, double seconds, double stop_check_s) {
    const double until = clock.now() + seconds;
    if (const auto wall = clock.wall_time_of(until)) {
        // One wait for the whole pause: a quiet program does not wake to look at the clock.
        const double left = std::chrono::duration<double>(*wall - std::chrono::steady_clock::now()).count();
        return SHUTDOWN_REQUESTED.wait(std::max(0.0, left));
    }
    // The clock's callback may still run after unsubscribe returns: it owns its event.
    auto moved = std::make_shared<Event>();
    const auto id = clock.subscribe([moved] { moved->set(); });
    bool stopped = false;
    while (!(stopped = SHUTDOWN_REQUESTED.is_set()) && clock.now() < until) {
        moved->wait(stop_check_s);
        moved->clear();  // the loop reads the clock again, so a step taken meanwhile is not lost
    }
    clock.unsubscribe(id);
    return stopped;
}

}  // namespace torvane
