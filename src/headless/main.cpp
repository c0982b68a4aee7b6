// SPDX-License-Identifier: MIT
// torvane-headless: the bridge without a window, for a cockpit that drives its panels from a
// small computer with no screen. It takes the same options and settings file as torvane,
// logs to standard output and to the log file, and stops on a signal (headless_program.hpp).

#include "app/program/program_host.hpp"
#include "app/session.hpp"
#include "bridge/bridge_run.hpp"
#include "headless_program.hpp"

int main(int argc, char** argv) {
    using namespace torvane;
    HeadlessProgram headless;
    const auto bridge_runs = [](Session& session) {
        const BridgeRunOptions options{session.clock, session.hid_backend};
        return supervised_bridge_run(session, options);
    };
    return run_program({"torvane-headless", headless, bridge_runs}, argc, argv);
}
