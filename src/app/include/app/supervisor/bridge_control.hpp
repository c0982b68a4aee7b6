// SPDX-License-Identifier: MIT
#pragma once
// The supervisor's stop source, and why it was raised (the session's bridge_control). The window asks for
// the program's end with request_shutdown(), the settings panel for a run with another panel
// with request_restart(), and a run says that its panel is gone with note_panel_lost(); the
// caller's thread plays no part. The supervisor hands each run a fresh stop token.
// Threads: any thread calls any member. m_ guards run_stop_ and restart_; shutdown_ is an
// event with its own lock, taken while m_ is held and never the other way round. The run's
// stop callbacks run on the requesting thread after m_ is released, so they may call back
// into the control; they see the reason already recorded.

#include "core/event.hpp"
#include "core/stop.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

class BridgeControl {
public:
    // The program ends: the running run stops, and no run starts again.
    void request_shutdown() EXCLUDES(m_);
    // The running run stops, and the supervisor chooses a panel again.
    void request_restart() EXCLUDES(m_);
    // The running run's panel is gone: its end is a restart, and its "[END]" line stays
    // hidden unless the program is ending too.
    void note_panel_lost() EXCLUDES(m_);

    bool shutdown_requested() const { return shutdown_.is_set(); }
    // A restart asked for, or a panel lost, since the current run began.
    bool restart_requested() const EXCLUDES(m_);
    // A restart on its way that is not also the program's end.
    bool restart_pending() const EXCLUDES(m_);

    // The supervisor, before each run: forgets the previous run's restart and hands out the
    // new run's token, already raised once the program is ending.
    StopToken begin_run() EXCLUDES(m_);

    // Raised once by request_shutdown: the supervisor's waits between runs end on it at once.
    Event& shutdown_event() { return shutdown_; }

private:
    mutable Mutex m_;
    StopSource run_stop_ GUARDED_BY(m_);
    bool restart_ GUARDED_BY(m_) = false;
    Event shutdown_;
};

}  // namespace torvane
