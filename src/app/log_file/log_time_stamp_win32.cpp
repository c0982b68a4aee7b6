// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdio>

#include "app/log_file/log_file.hpp"

namespace torvane {

std::string local_time_stamp() {
    SYSTEMTIME local{};
    // SYSTEMTIME already holds the calendar year, a one-based month and the milliseconds, so no
    // offsets are added as on POSIX.
    GetLocalTime(&local);
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
    return text;
}

}  // namespace torvane
