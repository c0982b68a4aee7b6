// SPDX-License-Identifier: MIT
#pragma once
// The start of a run: its configuration and key rules, its panel opened, the start-up
// upload and the welcome screen, and the simulator link. Bridge thread only.

#include <memory>
#include <optional>

#include "bridge/bridge_run.hpp"
#include "bridge/key_loop.hpp"
#include "core/run_outcome.hpp"
#include "core/session_state.hpp"
#include "core/stop.hpp"
#include "run_end.hpp"
#include "run_outputs.hpp"

namespace torvane {

// Where the start left the run.
struct BuiltRun {
    // The key rules of the run's map.
    std::unique_ptr<KeyLoop> keys;
    // What the run holds open; null when the start left nothing to end (no panel, an open
    // that failed, a damaged font).
    std::shared_ptr<RunOutputs> outputs;
    // How the run has ended already: always set without outputs; set with outputs when a
    // stop or a lost panel came during the start (the end steps are still owed); unset
    // when the key loop is to run.
    std::optional<RunOutcome> outcome;
};

// Starts the run up to its key loop; with a stop raised or the panel lost on the way, it
// stops where it is and says so in the result.
BuiltRun build_run(SessionState& session, const StopToken& stop, const BridgeRunOptions& options, RunEnd& run_end);

}  // namespace torvane
