// SPDX-License-Identifier: MIT
#pragma once
// An event flag any thread can raise, lower, test and wait on. m_ guards flag_ and is a
// leaf lock: nothing else is taken under it but what a wait_or condition takes.

#include <chrono>
#include <condition_variable>

#include "core/thread_annotations.hpp"

namespace torvane {

class Event {
public:
    void set() EXCLUDES(m_) {
        {
            MutexLock lk(m_);
            flag_ = true;
        }
        cv_.notify_all();
    }
    void clear() EXCLUDES(m_) {
        MutexLock lk(m_);
        flag_ = false;
    }
    bool is_set() const EXCLUDES(m_) {
        MutexLock lk(m_);
        return flag_;
    }
    // True once the flag is up, false when the time runs out. A negative time-out counts as 0.
    bool wait(double timeout_s) EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        if (timeout_s <= 0) return flag_;
        const auto until = deadline_after(timeout_s);
        while (!flag_)
            if (cv_.wait_until(lk.native(), until) == std::cv_status::timeout) return flag_;
        return true;
    }
    void wait() EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        while (!flag_) cv_.wait(lk.native());
    }
    // True once the flag is up, false once done() holds. done is tested under the event's
    // lock, first and again after every set() or notify(): it must not take a lock held by
    // a caller of either.
    template <class Done>
    bool wait_or(Done done) EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        while (!flag_ && !done()) cv_.wait(lk.native());
        return flag_;
    }
    // As wait_or, but for at most timeout_s: false also when the time runs out.
    template <class Done>
    bool wait_or_for(double timeout_s, Done done) EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        if (timeout_s <= 0) return flag_;
        const auto until = deadline_after(timeout_s);
        while (!flag_ && !done())
            if (cv_.wait_until(lk.native(), until) == std::cv_status::timeout) break;
        return flag_;
    }
    // Wakes the waiters of wait_or to test their condition again; the flag stays as it is.
    void notify() EXCLUDES(m_) {
        {
            // Taken so that a waiter between its test and its sleep cannot miss the wake-up.
            MutexLock lk(m_);
        }
        cv_.notify_all();
    }

private:
    // Rounded up, as the standard's timed waits round a wait's length.
    static std::chrono::steady_clock::time_point deadline_after(double seconds) {
        using Clock = std::chrono::steady_clock;
        return Clock::now() + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    mutable Mutex m_;
    std::condition_variable cv_;
    bool flag_ GUARDED_BY(m_) = false;
};

}  // namespace torvane
