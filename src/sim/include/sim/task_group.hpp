#pragma once
// Short-lived helper threads (timers, scratchpad clearing) that call back into their owner.
// The threads are detached, so they never hold up the process, but the owner counts them
// and waits for the count to reach zero before it goes away, so no callback can run on a
// destroyed owner. The count lives in a shared state that the last thread may still touch
// after the owner is gone.
// Threads: spawn and wait from any thread; State::m guards State::running.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace torvane {

class TaskGroup {
public:
    TaskGroup();

    // Runs task on a new detached thread named name. An error escaping task is logged.
    void spawn(std::string name, std::function<void()> task);

    // True once no thread of this group is left; false when timeout_s ran out first.
    bool wait_idle(double timeout_s);
    void wait_idle();

    int running() const;

private:
    struct State {
        mutable std::mutex m;
        std::condition_variable cv;
        int running = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace torvane
