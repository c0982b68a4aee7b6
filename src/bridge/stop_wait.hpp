// SPDX-License-Identifier: MIT
#pragma once
// A pause of the run that a raised stop token cuts short, timed on the run's clock.

#include "core/clock.hpp"
#include "core/stop.hpp"

namespace torvane {

// Waits until stop is raised (true) or until `seconds` have passed on clock (false). Wakes
// the moment the token is raised; on a clock moved by hand, also at each step of the clock.
bool wait_for_stop(const StopToken& stop, TimerClock& clock, double seconds);

}  // namespace torvane
