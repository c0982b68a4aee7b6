#pragma once
// The key loop waits 1 ms after an empty read. Windows' default timer tick is about
// 15.6 ms, which would make every key up to 15 ms late, so the run raises the system
// timer resolution to 1 ms for its duration. Elsewhere waits are precise already.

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

}  // namespace torvane
