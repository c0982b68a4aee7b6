// SPDX-License-Identifier: MIT
#pragma once
// The one test clock: it moves only when the test says so. Every step wakes the timer
// services on it (they run what has fallen due) and every wait in progress (it ends once
// its deadline is reached, or when its stop event is raised). The test can see how many
// waits have begun, how much time the newest one has left and how many subscriptions were
// made or are in place, so it moves the clock only once the code under test is really
// waiting.

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include "core/clock.hpp"

namespace torvane::testing {

class ManualClock : public TimerClock {
public:
    // Far from the clock's zero, so no time the code keeps looks like "never".
    explicit ManualClock(double start = 1000.0) : now_(start) {}

    double now() const override { return now_.load(); }
    std::optional<std::chrono::steady_clock::time_point> wall_time_of(double) const override { return std::nullopt; }
    std::uint64_t subscribe(std::function<void()> on_advance) override {
        std::uint64_t id = 0;
        {
            std::lock_guard lk(m_);
            subscribers_[++next_id_] = std::move(on_advance);
            ++subscriptions_made_;
            id = next_id_;
        }
        changed_.notify_all();
        return id;
    }
    void unsubscribe(std::uint64_t id) override {
        std::lock_guard lk(m_);
        subscribers_.erase(id);
    }

    // As every clock's wait (it subscribes for the steps), and it is counted and its
    // deadline shown while it lasts.
    bool wait_or(Event& stop, double seconds, const std::function<bool()>& done) override {
        const double due = now() + (seconds > 0 ? seconds : 0.0);
        std::list<Waiter>::iterator self;
        {
            std::lock_guard lk(m_);
            self = waiters_.insert(waiters_.end(), Waiter{&stop, due});
            ++waits_begun_;
        }
        changed_.notify_all();
        const std::uint64_t subscription = subscribe([&stop] { stop.notify(); });
        // The condition reads only the atomic time (and the caller's done, which may take no
        // lock of this clock): advance() wakes the event while holding m_.
        const bool stopped = stop.wait_or([&] { return now() >= due || done(); });
        unsubscribe(subscription);
        {
            std::lock_guard lk(m_);
            waiters_.erase(self);
        }
        changed_.notify_all();
        return stopped;
    }

    // Moves the clock forward, then wakes every wait in progress and every subscriber.
    void advance(double seconds) {
        std::map<std::uint64_t, std::function<void()>> wake;
        {
            std::lock_guard lk(m_);
            now_.store(now_.load() + seconds);
            for (const auto& w : waiters_) w.stop->notify();
            wake = subscribers_;
        }
        for (auto& [id, f] : wake) f();
    }
    template <class Rep, class Period>
    void advance(std::chrono::duration<Rep, Period> step) {
        advance(std::chrono::duration<double>(step).count());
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
    // Real time: blocks until n subscriptions have been made on this clock since it was made
    // (every wait subscribes for the steps, and so does a timer service for its life).
    bool wait_for_subscriptions(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
        std::unique_lock lk(m_);
        return changed_.wait_for(lk, timeout, [&] { return subscriptions_made_ >= n; });
    }
    int subscriptions() const {
        std::lock_guard lk(m_);
        return subscriptions_made_;
    }
    // Real time: blocks until n subscriptions are in place at once.
    bool wait_for_subscribers(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
        std::unique_lock lk(m_);
        return changed_.wait_for(lk, timeout, [&] { return static_cast<int>(subscribers_.size()) >= n; });
    }
    // Seconds left of the newest wait in progress, to the nanosecond; none when nothing waits.
    std::optional<double> time_left() const {
        std::lock_guard lk(m_);
        if (waiters_.empty()) return std::nullopt;
        return std::round((waiters_.back().due - now()) * 1e9) / 1e9;
    }

private:
    struct Waiter {
        Event* stop;
        double due;
    };

    std::atomic<double> now_;
    mutable std::mutex m_;
    std::condition_variable changed_;
    std::list<Waiter> waiters_;
    int waits_begun_ = 0;
    int subscriptions_made_ = 0;
    std::uint64_t next_id_ = 0;
    std::map<std::uint64_t, std::function<void()>> subscribers_;
};

}  // namespace torvane::testing
