#include "sim/oneshot_timer.hpp"

#include <chrono>

namespace torvane {

std::shared_ptr<OneshotTimer> OneshotTimer::start(TaskGroup& group, std::string name, double delay_s,
                                                  std::function<void()> callback) {
    std::shared_ptr<OneshotTimer> timer(new OneshotTimer());
    // The delay counts from now, not from whenever the new thread gets to run.
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(delay_s > 0 ? delay_s : 0.0));
    group.spawn(std::move(name), [timer, due, callback = std::move(callback)] { timer->run(due, callback); });
    return timer;
}

void OneshotTimer::run(std::chrono::steady_clock::time_point due, const std::function<void()>& callback) {
    {
        std::unique_lock lk(m_);
        cv_.wait_until(lk, due, [this] { return cancelled_; });
        if (cancelled_) return;
    }
    callback();
}

void OneshotTimer::cancel() {
    {
        std::lock_guard lk(m_);
        cancelled_ = true;
    }
    cv_.notify_all();
}

bool OneshotTimer::cancelled() const {
    std::lock_guard lk(m_);
    return cancelled_;
}

}  // namespace torvane
