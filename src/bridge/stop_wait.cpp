// SPDX-License-Identifier: MIT
#include "stop_wait.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/event.hpp"

namespace torvane {

bool wait_for_stop(const StopToken& stop, TimerClock& clock, double seconds) {
    const double until = clock.now() + seconds;
    // Raised by the stop and by each step of the clock. The clock's callback may still run
    // after unsubscribe returns: it owns its event.
    auto woken = std::make_shared<Event>();
    const StopCallback on_stop(stop, [woken] { woken->set(); });
    if (const auto wall = clock.wall_time_of(until)) {
        // One wait for the whole pause: a quiet program does not wake to look at the clock.
        const double left = std::chrono::duration<double>(*wall - std::chrono::steady_clock::now()).count();
        woken->wait(std::max(0.0, left));
        return stop.stop_requested();
    }
    const auto id = clock.subscribe([woken] { woken->set(); });
    bool stopped = false;
    while (!(stopped = stop.stop_requested()) && clock.now() < until) {
        woken->wait();
        woken->clear();  // the loop reads the clock again, so a step taken meanwhile is not lost
    }
    clock.unsubscribe(id);
    return stopped;
}

}  // namespace torvane
