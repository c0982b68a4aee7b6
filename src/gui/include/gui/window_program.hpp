// SPDX-License-Identifier: MIT
#pragma once
// The program around the status window, shared by the product's entry and the screenshot
// tool: prepares the program, creates the application and the window, hands the status log
// to the window, starts the bridge thread 100 ms later, and runs until the window is gone.
// Main thread, once.

#include <functional>

#include "core/run_outcome.hpp"

namespace torvane {

class BridgeGui;
struct Session;

// session is the program's, built by main. bridge_run is one bridge run (bridge_main). before_run, when given, sees the window once
// it exists and before the event loop runs. Returns the program's exit status.
int run_window_program(Session& session, int argc, char** argv, BridgeRun bridge_run,
                       const std::function<void(BridgeGui&)>& before_run = {});

}  // namespace torvane
