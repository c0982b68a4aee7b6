/*
 * Hands the name, delay and callback to a TimerService and keeps the returned id. cancel() sets
 * the cancelled mark under m_, then asks the service to drop that id, and cancelled() reads the
 * mark under the same lock.
 */
#include "sim/oneshot_timer.hpp"

namespace torvane {

std::shared_ptr<OneshotTimer> OneshotTimer::start(TimerService& service, std::string name, double delay_s,
                                                  std::function<void()> callback) {
    std::shared_ptr<OneshotTimer> timer(new OneshotTimer(service));
    timer->id_ = service.schedule(std::move(name), delay_s, std::move(callback));
    return timer;
}

void OneshotTimer::cancel() {
    {
        std::lock_guard lk(m_);
        // The mark is set before the service is asked to cancel, so cancelled() already reports
        // true while that call runs.
        cancelled_ = true;
    }
    service_.cancel(id_);
}

bool OneshotTimer::cancelled() const {
    std::lock_guard lk(m_);
    return cancelled_;
}

}  // namespace torvane
