// SPDX-License-Identifier: MIT
#include "app/bridge_control.hpp"

namespace torvane {

// The shutdown flag and the stop of the current run are set under the same lock that begin_run
// takes, so a run cannot start in between and miss the shutdown.
void BridgeControl::request_shutdown() {
    MutexLock lk(m_);
    shutdown_.set();
    run_stop_.request_stop();
}

void BridgeControl::request_restart() {
    MutexLock lk(m_);
    restart_ = true;
    run_stop_.request_stop();
}

// This records a restart without stopping the current run.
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
    // After a shutdown this reports false, while restart_requested still returns the raw flag.
    return restart_ && !shutdown_.is_set();
}

std::stop_token BridgeControl::begin_run() {
    MutexLock lk(m_);
    restart_ = false;
    run_stop_ = std::stop_source();
    // A shutdown requested before this run started hands back a token that is already stopped.
    if (shutdown_.is_set()) run_stop_.request_stop();
    return run_stop_.get_token();
}

}  // namespace torvane
