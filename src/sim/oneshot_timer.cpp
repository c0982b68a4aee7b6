#include "sim/oneshot_timer.hpp"

#include <chrono>

namespace torvane {

std::shared_ptr<OneshotTimer> OneshotTimer::start(TaskGroup& group, std::string name, double delay_s,
                                                  std::function<void()> callback) {
    std::shared_ptr<OneshotTimer> timer(new OneshotTimer());
    group.spawn(std::move(name), [timer, delay_s, callback = std::move(callback)] { timer->run(delay_s, callback); });
    return timer;
}

void OneshotTimer::run(double delay_s, const std::function<void()>& callback) {
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(delay_s > 0 ? delay_s : 0.0));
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
