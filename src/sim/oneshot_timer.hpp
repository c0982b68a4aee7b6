#pragma once
// A cancellable one-shot timer: one thread of a TaskGroup sleeps on a condition variable
// until the delay has passed or cancel() wakes it; only an uncancelled timer calls back.
// Threads: start and cancel from any thread; m_ guards cancelled_.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sim/task_group.hpp"

namespace torvane {

class OneshotTimer {
public:
    // Calls callback after delay_s seconds (monotonic clock) unless cancelled before.
    static std::shared_ptr<OneshotTimer> start(TaskGroup& group, std::string name, double delay_s,
                                               std::function<void()> callback);

    // Never blocks. A callback that has already begun runs to its end.
    void cancel();
    bool cancelled() const;

private:
    OneshotTimer() = default;
    void run(std::chrono::steady_clock::time_point due, const std::function<void()>& callback);

    mutable std::mutex m_;
    std::condition_variable cv_;
    bool cancelled_ = false;
};

}  // namespace torvane
