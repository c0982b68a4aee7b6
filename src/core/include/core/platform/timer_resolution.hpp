// SPDX-License-Identifier: MIT
#pragma once
// Short precise waits. Windows' default timer tick is about 15.6 ms; a scope raises the
// system timer resolution while it lives, and precise_sleep waits on a high-resolution
// waitable timer. The key loop needs neither: it waits in the panel read, which returns
// when a report arrives, so no run raises the resolution (which costs the whole system
// power) for its whole length. Elsewhere a plain monotonic sleep is precise.

namespace torvane {

class HighResolutionTimerScope {
public:
    HighResolutionTimerScope();
    ~HighResolutionTimerScope();
    HighResolutionTimerScope(const HighResolutionTimerScope&) = delete;
    HighResolutionTimerScope& operator=(const HighResolutionTimerScope&) = delete;

private:
    [[maybe_unused]] bool raised_ = false;  // Windows only: the other systems have nothing to raise
};

// Sleeps for the given time with sub-millisecond precision. A plain sleep costs less CPU
// per wake-up than a wait on a condition variable, which matters at a thousand wake-ups a
// second.
void precise_sleep(double seconds);

}  // namespace torvane
