#include <windows.h>
#include <timeapi.h>

#include "core/platform/timer_resolution.hpp"

namespace torvane {

HighResolutionTimerScope::HighResolutionTimerScope() { raised_ = timeBeginPeriod(1) == TIMERR_NOERROR; }

HighResolutionTimerScope::~HighResolutionTimerScope() {
    if (raised_) timeEndPeriod(1);
}

}  // namespace torvane
