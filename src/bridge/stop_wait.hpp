// SPDX-License-Identifier: MIT
#pragma once
// A pause of the run that a raised shutdown flag cuts short, timed on the run's clock.

#include "core/clock.hpp"

namespace torvane {

// Waits until SHUTDOWN_REQUESTED is raised (true) or until `seconds` have passed on clock
// (false). On a clock moved by hand it wakes at each step of the clock, and sees the flag
// within stop_check_s of it being raised.
bool wait_for_stop(TimerClock& clock, double seconds, double stop_check_s);

}  // namespace torvane
