// SPDX-License-Identifier: MIT
#include <windows.h>

#include "panel/local_time.hpp"

namespace torvane {

LocalTimeOfDay local_time_now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    // Only the local minute, second and millisecond go into the result; hours and the date are
    // dropped.
    return {st.wMinute, st.wSecond, st.wMilliseconds};
}

}  // namespace torvane
