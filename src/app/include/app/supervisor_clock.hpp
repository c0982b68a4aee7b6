// SPDX-License-Identifier: MIT
#pragma once
// The supervisor's time base: the scan cache ages by it, and the wait between two scans for
// a panel runs on it. The program uses the monotonic clock; tests install a clock of their
// own and move it forward by hand, so a scan interval costs them no real time.
// Threads: every call from any thread.

#include <chrono>

#include "core/event.hpp"

namespace torvane {

class SupervisorClock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~SupervisorClock() = default;
    virtual time_point now() const = 0;
    // Waits until timeout_s has passed on this clock or stop is up: true when stop is up,
    // at once if it already is. A negative time-out counts as 0.
    virtual bool wait(Event& stop, double timeout_s) = 0;
};

// The monotonic clock of the program.
SupervisorClock& steady_supervisor_clock();

// The clock in use; the monotonic one unless a test installed its own.
SupervisorClock& supervisor_clock();
// nullptr restores the monotonic clock (tests).
void set_supervisor_clock(SupervisorClock* clock);

}  // namespace torvane
