// SPDX-License-Identifier: MIT
#pragma once
// A condition variable whose waits a stop cuts short, as std::condition_variable_any's
// waits that take a stop token do, for a Mutex held by a UniqueMutexLock.
//
// A waiter tests its predicate under its own lock and goes to sleep holding m_, which it
// takes before it lets go of its lock; notify_all and the stop's wake-up take m_. So a
// change made under the waiter's lock and then notified, or a stop raised, after the test
// and before the sleep, still wakes it. Lock order: a waiter's lock, then m_ (a leaf lock).
// The stop's wake-up takes only m_: the stop may be raised with the waiter's lock held.
// Threads: any thread waits or notifies.

#include <chrono>
#include <condition_variable>

#include "core/stop.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

class StopCondition {
public:
    // Wakes every waiter to test its predicate again. Callable with or without the waiter's lock.
    void notify_all() EXCLUDES(m_) {
        {
            MutexLock lk(m_);
        }
        cv_.notify_all();
    }

    // Waits until pred() holds or the stop is raised, and returns pred() then: false only
    // when the stop cut the wait short. pred runs with lock held; lock is held on return.
    template <class Pred>
    bool wait(UniqueMutexLock& lock, const StopToken& stop, Pred pred) EXCLUDES(m_) {
        return wait_until_time(lock, stop, nullptr, pred);
    }

    // As wait, and also returns pred() once `seconds` have passed.
    template <class Pred>
    bool wait_for(UniqueMutexLock& lock, const StopToken& stop, double seconds, Pred pred) EXCLUDES(m_) {
        const auto until = Clock::now() + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(seconds));
        return wait_until_time(lock, stop, &until, pred);
    }

private:
    using Clock = std::chrono::steady_clock;

    // The analysis cannot follow the caller's lock being let go and taken again across the
    // sleep; it is held whenever pred runs and when this returns.
    template <class Pred>
    bool wait_until_time(UniqueMutexLock& lock, const StopToken& stop, const Clock::time_point* until,
                         Pred& pred) NO_THREAD_SAFETY_ANALYSIS {
        const StopCallback wake(stop, [this] { notify_all(); });
        while (!pred()) {
            UniqueMutexLock inner(m_);
            if (stop.stop_requested()) return false;
            if (until != nullptr && Clock::now() >= *until) return false;
            lock.unlock();
            if (until != nullptr)
                cv_.wait_until(inner.native(), *until);
            else
                cv_.wait(inner.native());
            inner.unlock();
            lock.lock();
        }
        return true;
    }

    Mutex m_;
    std::condition_variable cv_;
};

}  // namespace torvane
