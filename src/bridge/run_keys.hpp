// SPDX-License-Identifier: MIT
#pragma once
// The run's key loop: panel reads to the key rules and on to the link, the backlight's
// keep-alive, until the run is stopped or its panel is lost. Bridge thread only.

#include "bridge/bridge_run.hpp"
#include "bridge/key_loop.hpp"
#include "core/run_outcome.hpp"
#include "core/session_state.hpp"
#include "core/stop.hpp"
#include "run_end.hpp"
#include "run_outputs.hpp"

namespace torvane {

// Relays keys until stop is raised (stopped) or the panel stops answering (panel_lost,
// told to run_end). The end steps are the caller's.
RunOutcome run_keys(SessionState& session, const StopToken& stop, const BridgeRunOptions& options, RunOutputs& run,
                    KeyLoop& keys, RunEnd& run_end);

}  // namespace torvane
