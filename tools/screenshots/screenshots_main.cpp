// SPDX-License-Identifier: MIT
// torvane_screenshots OUT_DIR [--debug]
// The program's window with the real bridge, walked through its views by the screenshot
// tour; the pictures land in OUT_DIR. Like the program, it keeps its settings file beside
// itself (scripts/screenshots.sh runs a copy in a folder of its own).
#include <cstdio>
#include <vector>

#include "app/program/program_host.hpp"
#include "app/session.hpp"
#include "bridge/bridge_run.hpp"
#include "gui/window_program.hpp"
#include "screenshot_tour.hpp"

int main(int argc, char** argv) {
    using namespace torvane;
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs("usage: torvane_screenshots OUT_DIR [--debug]\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The rest is the program's own command line.
    std::vector<char*> program_argv{argv[0]};
    program_argv.insert(program_argv.end(), argv + 2, argv + argc);
    program_argv.push_back(nullptr);
    int program_argc = argc - 1;
    WindowProgram window(program_argc, program_argv.data(),
                         [dir](BridgeGui& gui) { start_screenshot_tour(gui, dir); });
    const auto bridge_runs = [](Session& session) {
        const BridgeRunOptions options{session.clock, session.hid_backend};
        return supervised_bridge_run(session, options);
    };
    return run_program({"torvane", window, bridge_runs}, program_argc, program_argv.data());
}
