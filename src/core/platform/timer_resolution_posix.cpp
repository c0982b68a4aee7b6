// SPDX-License-Identifier: MIT
#include <time.h>

#include <cerrno>

#include "core/platform/timer_resolution.hpp"

namespace torvane {

// Monotonic sleeps on Linux and macOS wake within tens of microseconds.
HighResolutionTimerScope::HighResolutionTimerScope() = default;
HighResolutionTimerScope::~HighResolutionTimerScope() = default;

void precise_sleep(double seconds) {
    if (seconds <= 0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
#if defined(__APPLE__)
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
#else
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
#endif
}

}  // namespace torvane
