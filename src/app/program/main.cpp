// SPDX-License-Identifier: MIT
// The program's entry: "--version" and "--help" print and end here; an unknown or malformed
// option ends with one line naming it and the usage, exit status 2; otherwise the status window runs with the bridge until the window is gone.
#include <cstdio>

#include "app/program/program_arguments.hpp"
#include "app/session.hpp"
#include "app/supervisor/supervisor.hpp"
#include "bridge/bridge_run.hpp"
#include "gui/window_program.hpp"

int main(int argc, char** argv) {
    using namespace torvane;
    const ProgramArguments args = read_program_arguments(argc, argv);
    if (!args.error.empty()) {
        std::fprintf(stderr, "torvane: %s\n%s", args.error.c_str(), program_usage().c_str());
        return 2;
    }
    if (args.print_and_exit) {
        std::fputs(args.print_and_exit->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Session session{system_session_parts()};
    const BridgeRunOptions options{session.clock, session.hid_backend};
    return run_window_program(session, argc, argv, supervised_bridge_run(session, options));
}
