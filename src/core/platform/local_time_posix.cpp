// SPDX-License-Identifier: MIT
#include <sys/time.h>

#include <ctime>

#include "core/platform/local_time.hpp"

namespace torvane {

// tm_year counts from 1900 and tm_mon from zero, hence the +1900 and +1; milliseconds come from
// the microseconds, so 123456 µs gives 123.
LocalTime local_time_now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,           local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(tv.tv_usec / 1000)};
}

}  // namespace torvane
