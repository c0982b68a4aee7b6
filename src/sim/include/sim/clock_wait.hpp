// SPDX-License-Identifier: MIT
#pragma once
// Waiting on a TimerClock: a pause that a stop ends early, measured on the link's clock, so
// a test that moves the clock by hand decides when the pause is over.
// Threads: any; each call waits on its own.

#include "core/event.hpp"
#include "sim/timer_clock.hpp"

namespace torvane {

// Waits until seconds have passed on clock or stop is up: true when stop is up (at once if
// it already is), false when the time ran out. A negative time counts as 0.
bool wait_on_clock(TimerClock& clock, Event& stop, double seconds);

}  // namespace torvane
