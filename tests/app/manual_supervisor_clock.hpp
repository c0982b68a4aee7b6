// SPDX-License-Identifier: MIT
#pragma once
// A supervisor clock that moves only when the test says so. A wait on it ends when the
// clock is moved to or past its deadline, or when its stop event is raised; the test can
// see how many waits have begun and how much time the one in progress has left, so it
// moves the clock only once the supervisor is really waiting.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>

#include "app/supervisor_clock.hpp"

namespace torvane::testing {

class ManualSupervisorClock : public SupervisorClock {
public:
    // Far from the clock's zero, so no time the code keeps looks like "never".
    explicit ManualSupervisorClock(std::chrono::nanoseconds start = std::chrono::hours(1)) : now_ns_(start.count()) {}

    time_point now() const override {
        return time_point(std::chrono::duration_cast<time_point::duration>(std::chrono::nanoseconds(now_ns_.load())));
    }

    bool wait(Event& stop, double timeout_s) override {
        const auto deadline = now() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::duration<double>(timeout_s > 0 ? timeout_s : 0.0));
        std::list<Waiter>::iterator self;
        {
            std::lock_guard lk(m_);
            self = waiters_.insert(waiters_.end(), Waiter{&stop, deadline});
            ++waits_begun_;
        }
        changed_.notify_all();
        // The condition reads only the atomic time: advance() wakes the event while holding m_.
        const bool stopped = stop.wait_or([&] { return now() >= deadline; });
        {
            std::lock_guard lk(m_);
            waiters_.erase(self);
        }
        changed_.notify_all();
        return stopped;
    }

    // Moves the clock forward and wakes every wait in progress to look at it.
    void advance(std::chrono::nanoseconds step) {
        std::lock_guard lk(m_);
        now_ns_ += step.count();
        for (const auto& w : waiters_) w.stop->notify();
    }

    // Real time: blocks until n waits have begun on this clock since it was made.
    bool wait_for_waits(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
        std::unique_lock lk(m_);
        return changed_.wait_for(lk, timeout, [&] { return waits_begun_ >= n; });
    }
    int waits_begun() const {
        std::lock_guard lk(m_);
        return waits_begun_;
    }
    // Seconds left of the newest wait in progress; none when nothing waits.
    std::optional<double> time_left() const {
        std::lock_guard lk(m_);
        if (waiters_.empty()) return std::nullopt;
        return std::chrono::duration<double>(waiters_.back().deadline - now()).count();
    }

private:
    struct Waiter {
        Event* stop;
        time_point deadline;
    };

    std::atomic<std::int64_t> now_ns_;
    mutable std::mutex m_;
    std::condition_variable changed_;
    std::list<Waiter> waiters_;
    int waits_begun_ = 0;
};

}  // namespace torvane::testing
