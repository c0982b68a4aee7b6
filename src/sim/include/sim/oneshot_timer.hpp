#pragma once
// A handle on one timer of a TimerService: the relay keeps it to cancel a debounce or a
// brightness bar that a newer one replaces.
// Threads: start and cancel from any thread; m_ guards cancelled_.

#include <memory>
#include <mutex>
#include <string>

#include "sim/timer_service.hpp"

namespace torvane {

class OneshotTimer {
public:
    // Calls callback on the service's thread after delay_s seconds of its clock unless
    // cancelled before. The service must outlive the handle's cancel calls.
    static std::shared_ptr<OneshotTimer> start(TimerService& service, std::string name, double delay_s,
                                               std::function<void()> callback);

    // Never blocks. A callback that has already begun runs to its end.
    void cancel();
    bool cancelled() const;

private:
    OneshotTimer(TimerService& service) : service_(service) {}

    TimerService& service_;
    TimerService::TimerId id_ = 0;
    mutable std::mutex m_;
    bool cancelled_ = false;
};

}  // namespace torvane
