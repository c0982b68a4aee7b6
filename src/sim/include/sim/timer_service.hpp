// SPDX-License-Identifier: MIT
#pragma once
// One thread that runs every timer of its owner: a queue of deadlines, ordered by time,
// and a condition variable the thread waits on until the earliest is due, a timer is
// added or cancelled, or the service stops. Callbacks run on that thread, outside the
// service's lock, one at a time and in the order of their deadlines; so a callback may
// schedule or cancel timers, and a slow one delays the others (keep them short).
// Threads: schedule, cancel and stop from any thread; m_ guards the queue and the flags.
// m_ is a leaf: callers may hold their own locks while they schedule or cancel, and no
// callback runs while m_ is held.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "core/thread_annotations.hpp"
#include "core/clock.hpp"
#include "core/status_log.hpp"

namespace torvane {

class TimerService {
public:
    using TimerId = std::uint64_t;

    // Starts the thread, named thread_name. A callback that throws is logged to status. The
    // log and the clock must outlive the service.
    TimerService(std::string thread_name, StatusLog& status, TimerClock& clock);
    ~TimerService();  // stops
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Calls callback once, delay_s seconds from now on the service's clock (0 or less: as
    // soon as the thread gets to it). An error escaping it is logged with name. Returns 0
    // and schedules nothing once the service has stopped.
    TimerId schedule(std::string name, double delay_s, std::function<void()> callback) EXCLUDES(m_);
    // Drops a timer that has not begun; true if it was still pending. Never blocks: a
    // callback that has already begun runs to its end.
    bool cancel(TimerId id) EXCLUDES(m_);
    // Drops every pending timer, waits for a running callback to end and joins the thread.
    // Idempotent. From a callback of this service it only drops and returns (no self-join).
    void stop() EXCLUDES(m_);

    std::size_t pending() const EXCLUDES(m_);
    // Waits until no timer is due on the service's clock and no callback runs; false when
    // timeout_s (real seconds) ran out first. For tests that move a clock by hand.
    bool settle(double timeout_s) EXCLUDES(m_);

private:
    struct Timer {
        std::string name;
        std::function<void()> callback;
    };
    void run() EXCLUDES(m_);
    bool idle() const REQUIRES(m_);

    StatusLog& status_;
    TimerClock& clock_;
    std::uint64_t subscription_ = 0;
    mutable Mutex m_;
    std::condition_variable cv_;
    // Ordered by deadline, then by id, so equal deadlines run in the order they were set.
    std::map<std::pair<double, TimerId>, Timer> queue_ GUARDED_BY(m_);
    std::map<TimerId, double> due_of_ GUARDED_BY(m_);
    TimerId next_id_ GUARDED_BY(m_) = 1;
    bool stopping_ GUARDED_BY(m_) = false;
    bool running_callback_ GUARDED_BY(m_) = false;
    std::condition_variable idle_cv_;
    std::thread thread_;
};

}  // namespace torvane
