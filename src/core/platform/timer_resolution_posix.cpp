#include "core/platform/timer_resolution.hpp"

namespace torvane {

// Condition-variable waits on Linux and macOS wake within tens of microseconds.
HighResolutionTimerScope::HighResolutionTimerScope() = default;
HighResolutionTimerScope::~HighResolutionTimerScope() = default;

}  // namespace torvane
