// SPDX-License-Identifier: MIT
#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "app/log_file/log_file.hpp"

namespace torvane {

std::string local_time_stamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    tm local{};
    // localtime_r fills a caller-owned tm, so no static buffer is shared with other threads.
    localtime_r(&seconds, &local);
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0; dividing microseconds by 1000 gives
    // milliseconds, so 999999 µs becomes 999 and never rounds up to the next second.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return text;
}

}  // namespace torvane
