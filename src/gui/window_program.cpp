// SPDX-License-Identifier: MIT
#include "gui/window_program.hpp"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <iostream>

#include "app/log_file_echo.hpp"
#include "app/program_arguments.hpp"
#include "app/supervisor.hpp"
#include "core/status_log.hpp"
#include "core/window_port.hpp"
#include "gui/bridge_gui.hpp"
#include "stop_signal.hpp"

namespace torvane {

int run_window_program(Session& session, int argc, char** argv, BridgeRun bridge_run,
                       const std::function<void(BridgeGui&)>& before_run) {
    prepare_program(session, argc, argv);
    QApplication app(argc, argv);
    // The window decides when the program ends: once the bridge thread has ended.
    QApplication::setQuitOnLastWindowClosed(false);
    {
        BridgeGui gui(session, std::move(bridge_run));
        GUI_APP.store(&gui);
        // Started with --debug, the log also goes to standard output, where a terminal or a
        // test that started the program can read it.
        const bool copy_to_stdout = read_program_arguments(argc, argv).debug;
        LogFileEcho echo = with_log_file_echo([&gui, copy_to_stdout](const std::string& message) {
            gui.add_log(message);
            if (copy_to_stdout) std::cout << message << std::endl;
        });
        STATUS.set_sink(std::move(echo.sink));
        if (!echo.problem.empty()) torvane::log(echo.problem);
        install_stop_request_handler([&gui] { gui.request_stop(); });
        if (before_run) before_run(gui);
        QTimer::singleShot(100, &gui.window(), [&gui] { _start_bridge_thread(gui, gui.bridge_run()); });
        gui.run();
        STATUS.set_sink(nullptr);
        STATUS.set_end_line_filter(nullptr);
        GUI_APP.store(nullptr);
    }
    return 0;
}

}  // namespace torvane
