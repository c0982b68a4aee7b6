// SPDX-License-Identifier: MIT
#pragma once
// Monotonic seconds, the time base of every timing rule (debounce, pacing, cooldown).

#include <chrono>

namespace torvane {

inline double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace torvane
