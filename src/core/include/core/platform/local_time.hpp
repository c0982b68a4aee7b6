// SPDX-License-Identifier: MIT
#pragma once
// The local wall clock, read once: the date and the time of day to the millisecond, for the
// log's time stamps and the display's command stamps. One file per system
// (local_time_posix.cpp, local_time_win32.cpp).

namespace torvane {

struct LocalTime {
    int year = 0;         // e.g. 2026
    int month = 0;        // 1..12
    int day = 0;          // 1..31
    int hour = 0;         // 0..23
    int minute = 0;       // 0..59
    int second = 0;       // 0..60 (a leap second)
    int millisecond = 0;  // 0..999
};

LocalTime local_time_now();

}  // namespace torvane
