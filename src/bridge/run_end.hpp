// SPDX-License-Identifier: MIT
#pragma once
// How a run ends: the stop it raises for what it started, and the end steps that leave the
// panel dark and closed. Bridge thread only.

#include <exception>
#include <functional>

#include "bridge/bridge_run.hpp"
#include "core/session_state.hpp"
#include "core/stop.hpp"
#include "run_outputs.hpp"

namespace torvane {

// The run's own end: raised by its owner's stop and by a lost panel. The link watches it,
// so no frame or light word goes to the panel once the run is ending.
class RunEnd {
public:
    RunEnd(SessionState& session, const StopToken& stop, const BridgeRunOptions& options);

    StopToken token() const { return end_.get_token(); }

    // The panel stopped answering (what failed names the call): the run ends as unplugged,
    // and its owner hears of it before the end steps log their line.
    void lose_panel(const char* what_failed, const std::exception& e);

private:
    SessionState& session_;
    StopSource end_;
    StopCallback forward_;
    std::function<void()> on_panel_lost_;
};

// The end-of-run steps: saves the run's settings, darkens and blanks the panel, stops the
// link and the outputs, closes the panel and logs the "[END]" line (asking for a restart
// when the panel was lost). Each step runs even if an earlier one failed.
void end_run(SessionState& session, RunOutputs& run, bool disconnected);

}  // namespace torvane
