// SPDX-License-Identifier: MIT
#pragma once
// How one bridge run ended, as it tells its owner (the supervisor), and the shape of a run
// as the supervisor calls it. The run is asked to stop through a StopToken; it never
// decides by itself whether the program ends.

#include <functional>

#include "core/stop.hpp"

namespace torvane {

enum class RunOutcome {
    stopped,     // its stop token was raised; the owner knows why (a close, another panel)
    panel_lost,  // the panel stopped answering or could not be opened: look for it again
    ended,       // it could not start (no panel to open, a broken font): nothing to retry
};

// One bridge run on the calling thread (the bridge thread): returns once it has ended.
// on_panel_lost is called the moment the run finds its panel gone, before its end steps.
using BridgeRun = std::function<RunOutcome(StopToken stop, const std::function<void()>& on_panel_lost)>;

}  // namespace torvane
