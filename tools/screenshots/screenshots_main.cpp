// SPDX-License-Identifier: MIT
// torvane_screenshots OUT_DIR [--debug]
// The program's window with the real bridge, walked through its views by the screenshot
// tour; the pictures land in OUT_DIR. Like the program, it keeps its settings file beside
// itself (scripts/screenshots.sh runs a copy in a folder of its own).
#include <cstdio>

#include "app/session.hpp"
#include "app/supervisor/supervisor.hpp"
#include "bridge/bridge_run.hpp"
#include "gui/window_program.hpp"
#include "screenshot_tour.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs("usage: torvane_screenshots OUT_DIR [--debug]\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    torvane::Session session{torvane::system_session_parts()};
    const torvane::BridgeRunOptions options{session.clock, session.hid_backend};
    return torvane::run_window_program(session, argc, argv, torvane::supervised_bridge_run(session, options),
                                       [dir](torvane::BridgeGui& gui) { torvane::start_screenshot_tour(gui, dir); });
}
