// SPDX-License-Identifier: MIT
#pragma once
// The local wall clock, as the display's command time stamp reads it. One file per
// platform (local_time_posix.cpp, local_time_win32.cpp).

namespace torvane {

struct LocalTimeOfDay {
    int minute = 0;       // 0..59
    int second = 0;       // 0..60 (a leap second)
    int millisecond = 0;  // 0..999
};

LocalTimeOfDay local_time_now();

}  // namespace torvane
