// SPDX-License-Identifier: MIT
#pragma once
// An event flag any thread can raise, lower, test and wait on.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace torvane {

class Event {
public:
    void set() {
        {
            std::lock_guard lk(m_);
            flag_ = true;
        }
        cv_.notify_all();
    }
    void clear() {
        std::lock_guard lk(m_);
        flag_ = false;
    }
    bool is_set() const {
        std::lock_guard lk(m_);
        return flag_;
    }
    // True once the flag is up, false when the time runs out. A negative time-out counts as 0.
    bool wait(double timeout_s) {
        std::unique_lock lk(m_);
        if (timeout_s <= 0) return flag_;
        return cv_.wait_for(lk, std::chrono::duration<double>(timeout_s), [this] { return flag_; });
    }
    void wait() {
        std::unique_lock lk(m_);
        cv_.wait(lk, [this] { return flag_; });
    }
    // True once the flag is up, false once done() holds. done is tested under the event's
    // lock, first and again after every set() or notify(): it must not take a lock held by
    // a caller of either.
    template <class Done>
    bool wait_or(Done done) {
        std::unique_lock lk(m_);
        cv_.wait(lk, [&] { return flag_ || done(); });
        return flag_;
    }
    // As wait_or, but for at most timeout_s: false also when the time runs out.
    template <class Done>
    bool wait_or_for(double timeout_s, Done done) {
        std::unique_lock lk(m_);
        if (timeout_s <= 0) return flag_;
        cv_.wait_for(lk, std::chrono::duration<double>(timeout_s), [&] { return flag_ || done(); });
        return flag_;
    }
    // Wakes the waiters of wait_or to test their condition again; the flag stays as it is.
    void notify() {
        {
            // Taken so that a waiter between its test and its sleep cannot miss the wake-up.
            std::lock_guard lk(m_);
        }
        cv_.notify_all();
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool flag_ = false;
};

}  // namespace torvane
