// SPDX-License-Identifier: MIT
#include <windows.h>

#include "core/platform/local_time.hpp"

namespace torvane {

// SYSTEMTIME already holds calendar values, with months counted from 1 and milliseconds given
// directly, so no conversion is needed.
LocalTime local_time_now() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wYear,   local.wMonth,  local.wDay,          local.wHour,
            local.wMinute, local.wSecond, local.wMilliseconds};
}

}  // namespace torvane
