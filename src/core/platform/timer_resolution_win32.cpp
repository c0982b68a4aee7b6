// SPDX-License-Identifier: MIT
#include <windows.h>
#include <timeapi.h>

#include "core/platform/timer_resolution.hpp"

namespace torvane {

HighResolutionTimerScope::HighResolutionTimerScope() { raised_ = timeBeginPeriod(1) == TIMERR_NOERROR; }

HighResolutionTimerScope::~HighResolutionTimerScope() {
    if (raised_) timeEndPeriod(1);
}

void precise_sleep(double seconds) {
    if (seconds <= 0) return;
    // One high-resolution waitable timer per thread (Windows 10 1803 and later); where it is
    // refused, Sleep under the raised timer resolution is within about a millisecond.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
    thread_local HANDLE timer =
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer != nullptr) {
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(seconds * 1e7);  // relative, in 100 ns units
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
            return;
        }
    }
    Sleep(static_cast<DWORD>(seconds * 1000.0 + 0.5));
}

}  // namespace torvane
