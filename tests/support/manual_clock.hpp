// SPDX-License-Identifier: MIT
#pragma once
// A timer clock that moves only when the test says so; every timer service on it wakes
// at each step and runs what has fallen due.

#include <map>
#include <mutex>

#include "sim/timer_clock.hpp"

namespace torvane::testing {

class ManualClock : public TimerClock {
public:
    explicit ManualClock(double start = 1000.0) : now_(start) {}

    double now() const override {
        std::lock_guard lk(m_);
        return now_;
    }
    std::optional<std::chrono::steady_clock::time_point> wall_time_of(double) const override { return std::nullopt; }
    std::uint64_t subscribe(std::function<void()> on_advance) override {
        std::lock_guard lk(m_);
        subscribers_[++next_id_] = std::move(on_advance);
        return next_id_;
    }
    void unsubscribe(std::uint64_t id) override {
        std::lock_guard lk(m_);
        subscribers_.erase(id);
    }

    void advance(double seconds) {
        std::map<std::uint64_t, std::function<void()>> wake;
        {
            std::lock_guard lk(m_);
            now_ += seconds;
            wake = subscribers_;
        }
        for (auto& [id, f] : wake) f();
    }

private:
    mutable std::mutex m_;
    double now_;
    std::uint64_t next_id_ = 0;
    std::map<std::uint64_t, std::function<void()>> subscribers_;
};

}  // namespace torvane::testing
