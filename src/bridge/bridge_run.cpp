// SPDX-License-Identifier: MIT
#include "bridge/bridge_run.hpp"

#include <utility>

#include "run_build.hpp"
#include "run_end.hpp"
#include "run_keys.hpp"

namespace torvane {

// Three steps, each with its own file: the start (run_build), the key loop (run_keys) and
// the end steps (run_end). The end steps are owed whenever the start opened the panel.
RunOutcome bridge_main(SessionState& session, const StopToken& stop, const BridgeRunOptions& options) {
    RunEnd run_end(session, stop, options);
    BuiltRun run = build_run(session, stop, options, run_end);
    if (!run.outputs) return *run.outcome;
    const RunOutcome outcome =
        run.outcome ? *run.outcome : run_keys(session, stop, options, *run.outputs, *run.keys, run_end);
    end_run(session, *run.outputs, outcome == RunOutcome::panel_lost);
    return outcome;
}

BridgeRun supervised_bridge_run(SessionState& session, BridgeRunOptions options) {
    return [&session, options = std::move(options)](StopToken stop, const std::function<void()>& on_panel_lost) {
        BridgeRunOptions run_options = options;
        run_options.on_panel_lost = on_panel_lost;
        return bridge_main(session, stop, run_options);
    };
}

}  // namespace torvane
