// SPDX-License-Identifier: MIT
#pragma once
// Holds one thread at a named point of the simulator link until the test releases it, so
// that another path can be run exactly inside that gap: a fixed interleaving instead of a
// race that shows once in a few hundred runs.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "sim/psx_sender.hpp"

namespace torvane::testing {

class StepPause {
public:
    explicit StepPause(std::string point) : point_(std::move(point)) {}
    ~StepPause() { release(); }
    StepPause(const StepPause&) = delete;
    StepPause& operator=(const StepPause&) = delete;

    // The hook to install on the link. Other threads, and the held thread's later passes,
    // go through without stopping.
    StepHook hook() {
        return [this](std::string_view point) {
            std::unique_lock lk(m_);
            if (point != point_ || !armed_ || std::this_thread::get_id() != thread_) return;
            armed_ = false;
            held_ = true;
            cv_.notify_all();
            cv_.wait(lk, [&] { return released_; });
        };
    }

    // The calling thread's next pass through the point is held.
    void hold_this_thread() {
        std::lock_guard lk(m_);
        thread_ = std::this_thread::get_id();
        armed_ = true;
    }

    // True once the thread stands at the point.
    bool wait_held(std::chrono::milliseconds timeout) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, timeout, [&] { return held_; });
    }

    void release() {
        std::lock_guard lk(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    const std::string point_;
    std::mutex m_;
    std::condition_variable cv_;
    std::thread::id thread_;
    bool armed_ = false;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace torvane::testing
