// SPDX-License-Identifier: MIT
#include "app/supervisor/bridge_control.hpp"

namespace torvane {

namespace {

// Raises the stop of the run that was current when it was asked, with the control's lock
// released: the run's stop callbacks run on this thread, and one that asks the control why
// the run stops, or raises a stop itself, would otherwise wait on a lock its own thread
// holds. Only the first request of a run runs its callbacks, as before.
void stop_run(StopSource run) { run.request_stop(); }

}  // namespace

void BridgeControl::request_shutdown() {
    StopSource run = StopSource::none();
    {
        MutexLock lk(m_);
        shutdown_.set();
        run = run_stop_;
    }
    stop_run(std::move(run));
}

void BridgeControl::request_restart() {
    StopSource run = StopSource::none();
    {
        MutexLock lk(m_);
        restart_ = true;
        run = run_stop_;
    }
    stop_run(std::move(run));
}

void BridgeControl::note_panel_lost() {
    MutexLock lk(m_);
    restart_ = true;
}

bool BridgeControl::restart_requested() const {
    MutexLock lk(m_);
    return restart_;
}

bool BridgeControl::restart_pending() const {
    MutexLock lk(m_);
    return restart_ && !shutdown_.is_set();
}

StopToken BridgeControl::begin_run() {
    MutexLock lk(m_);
    restart_ = false;
    run_stop_ = StopSource();
    if (shutdown_.is_set()) run_stop_.request_stop();
    return run_stop_.get_token();
}

}  // namespace torvane
