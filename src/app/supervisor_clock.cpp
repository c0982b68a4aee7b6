// SPDX-License-Identifier: MIT
#include <atomic>

#include "app/supervisor.hpp"

namespace torvane {

namespace {
std::atomic<TimerClock*> installed_clock{nullptr};
}  // namespace

// Falls back to steady_timer_clock() whenever nothing is installed, including after
// set_supervisor_clock(nullptr).
TimerClock& supervisor_clock() {
    TimerClock* clock = installed_clock.load();
    return clock ? *clock : steady_timer_clock();
}

// Stores only the pointer; the caller keeps ownership.
void set_supervisor_clock(TimerClock* clock) { installed_clock.store(clock); }

}  // namespace torvane
