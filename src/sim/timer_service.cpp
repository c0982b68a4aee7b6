// SPDX-License-Identifier: MIT
#include "sim/timer_service.hpp"

#include "core/clock.hpp"
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/status_log.hpp"

namespace torvane {

// The constructor subscribes to the clock before starting the worker, so any clock change made
// after construction wakes the worker and makes it re-read now() against the earliest due time.
// The worker begins in run() at once, under the given thread name.
TimerService::TimerService(std::string thread_name, StatusLog& status, TimerClock& clock)
    : status_(status), clock_(clock) {
    subscription_ = clock_.subscribe([this] {
        MutexLock lk(m_);  // taken so a wake-up cannot fall between a check and the wait
        cv_.notify_all();
    });
    thread_ = std::thread([this, name = std::move(thread_name)] {
        set_current_thread_name(name);
        run();
    });
}

// stop() joins the worker first, so no pass of run() is still using the clock when the
// subscription is dropped.
TimerService::~TimerService() {
    stop();
    clock_.unsubscribe(subscription_);
}

TimerService::TimerId TimerService::schedule(std::string name, double delay_s, std::function<void()> callback) {
    // Due times are on the service clock, and a negative or zero delay is clamped to now. For
    // example, at now 100.0 a delay of -2 gives a due time of 100.0, which fires on the worker's
    // next pass.
    const double due = clock_.now() + (delay_s > 0 ? delay_s : 0.0);
    MutexLock lk(m_);
    // After stop() nothing is queued, and 0 is returned instead of an id.
    if (stopping_) return 0;
    const TimerId id = next_id_++;
    // Keys are (due, id), so two timers due at the same moment fire in the order they were
    // scheduled.
    queue_.emplace(std::make_pair(due, id), Timer{std::move(name), std::move(callback)});
    // due_of_ lets cancel() rebuild the queue key from the id alone.
    due_of_[id] = due;
    cv_.notify_all();
    return id;
}

bool TimerService::cancel(TimerId id) {
    MutexLock lk(m_);
    auto it = due_of_.find(id);
    if (it == due_of_.end()) return false;
    queue_.erase({it->second, id});
    due_of_.erase(it);
    cv_.notify_all();
    return true;
}

void TimerService::stop() {
    {
        MutexLock lk(m_);
        stopping_ = true;
        queue_.clear();
        due_of_.clear();
        cv_.notify_all();
    }
    // The join is skipped when stop() is called from a callback on the worker itself. There,
    // stopping_ ends the loop once the callback returns.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// A callback that is running at the moment is not counted, since its node has already left the
// queue.
std::size_t TimerService::pending() const {
    MutexLock lk(m_);
    return queue_.size();
}

// This takes no lock, so callers must hold m_. Timers due later than now do not count against
// idle.
bool TimerService::idle() const {
    return stopping_ || (!running_callback_ && (queue_.empty() || queue_.begin()->first.first > clock_.now()));
}

bool TimerService::settle(double timeout_s) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                               std::chrono::duration<double>(timeout_s));
    UniqueMutexLock lk(m_);
    while (!idle()) {
        // idle_cv_ is notified on every pass of run(). On time-out the state is checked once more,
        // so a last-moment idle still reports true.
        if (idle_cv_.wait_until(lk.native(), until) == std::cv_status::timeout) return idle();
    }
    return true;
}

void TimerService::run() {
    UniqueMutexLock lk(m_);
    while (!stopping_) {
        idle_cv_.notify_all();
        if (queue_.empty()) {
            cv_.wait(lk.native());
            continue;
        }
        const double due = queue_.begin()->first.first;
        if (clock_.now() < due) {
            // When the clock gives no wall time for the due time, the worker waits with no
            // deadline until schedule, cancel, stop or the clock subscription wakes it.
            if (auto wall = clock_.wall_time_of(due)) cv_.wait_until(lk.native(), *wall);
            else cv_.wait(lk.native());
            continue;
        }
        auto node = queue_.extract(queue_.begin());
        due_of_.erase(node.key().second);
        // The callback runs without the lock, so it may schedule or cancel. running_callback_
        // keeps idle() false meanwhile.
        running_callback_ = true;
        lk.unlock();
        try {
            node.mapped().callback();
        } catch (const std::exception& e) {
            status_.log("[PSX] " + node.mapped().name + " failed: " + describe(e));
        }
        // The node is destroyed while unlocked, so destructors of captured objects may call back
        // into the service.
        node = {};  // release what the callback holds before the lock is taken again
        lk.lock();
        running_callback_ = false;
    }
    // This last notify lets settle() see stopping_ and return true.
    idle_cv_.notify_all();
}

}  // namespace torvane
