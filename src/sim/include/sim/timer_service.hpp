#pragma once
// One thread that runs every timer of its owner: a queue of deadlines, ordered by time,
// and a condition variable the thread waits on until the earliest is due, a timer is
// added or cancelled, or the service stops. Callbacks run on that thread, outside the
// service's lock, one at a time and in the order of their deadlines; so a callback may
// schedule or cancel timers, and a slow one delays the others (keep them short).
// Threads: schedule, cancel and stop from any thread; m_ guards everything below it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "sim/timer_clock.hpp"

namespace torvane {

class TimerService {
public:
    using TimerId = std::uint64_t;

    // Starts the thread, named thread_name. The clock must outlive the service.
    explicit TimerService(std::string thread_name, TimerClock& clock = steady_timer_clock());
    ~TimerService();  // stops
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Calls callback once, delay_s seconds from now on the service's clock (0 or less: as
    // soon as the thread gets to it). An error escaping it is logged with name. Returns 0
    // and schedules nothing once the service has stopped.
    TimerId schedule(std::string name, double delay_s, std::function<void()> callback);
    // Drops a timer that has not begun; true if it was still pending. Never blocks: a
    // callback that has already begun runs to its end.
    bool cancel(TimerId id);
    // Drops every pending timer, waits for a running callback to end and joins the thread.
    // Idempotent. From a callback of this service it only drops and returns (no self-join).
    void stop();

    std::size_t pending() const;
    // Waits until no timer is due on the service's clock and no callback runs; false when
    // timeout_s (real seconds) ran out first. For tests that move a clock by hand.
    bool settle(double timeout_s);

private:
    struct Timer {
        std::string name;
        std::function<void()> callback;
    };
    void run();

    TimerClock& clock_;
    std::uint64_t subscription_ = 0;
    mutable std::mutex m_;
    std::condition_variable cv_;
    // Ordered by deadline, then by id, so equal deadlines run in the order they were set.
    std::map<std::pair<double, TimerId>, Timer> queue_;
    std::map<TimerId, double> due_of_;
    TimerId next_id_ = 1;
    bool stopping_ = false;
    bool running_callback_ = false;
    std::condition_variable idle_cv_;
    std::thread thread_;
};

}  // namespace torvane
