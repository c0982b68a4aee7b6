#pragma once
// The key loop sleeps 1 ms after an empty read, a thousand times a second while the panel
// is quiet. Windows' default timer tick is about 15.6 ms, which would make every key up to
// 15 ms late, so there the run raises the system timer resolution for its duration and
// sleeps on a high-resolution waitable timer. Elsewhere a plain monotonic sleep is precise.

namespace torvane {

class HighResolutionTimerScope {
public:
    HighResolutionTimerScope();
    ~HighResolutionTimerScope();
    HighResolutionTimerScope(const HighResolutionTimerScope&) = delete;
    HighResolutionTimerScope& operator=(const HighResolutionTimerScope&) = delete;

private:
    bool raised_ = false;
};

// Sleeps for the given time with sub-millisecond precision. A plain sleep costs less CPU
// per wake-up than a wait on a condition variable, which matters at a thousand wake-ups a
// second.
void precise_sleep(double seconds);

}  // namespace torvane
