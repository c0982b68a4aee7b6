// SPDX-License-Identifier: MIT
// The program's entry: "--version" and "--help" print and end here; an unknown or malformed
// option ends with one line naming it and the usage, exit status 2; otherwise the status
// window runs with the bridge until the window is gone (app/program/program_host.hpp).

#include "app/program/program_host.hpp"
#include "app/session.hpp"
#include "bridge/bridge_run.hpp"
#include "gui/window_program.hpp"

int main(int argc, char** argv) {
    using namespace torvane;
    WindowProgram window(argc, argv);
    const auto bridge_runs = [](Session& session) {
        const BridgeRunOptions options{session.clock, session.hid_backend};
        return supervised_bridge_run(session, options);
    };
    return run_program({"torvane", window, bridge_runs}, argc, argv);
}
