// SPDX-License-Identifier: MIT
#include "gui/window_program.hpp"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <iostream>

#include "app/autostart/autostart.hpp"
#include "app/log_file/log_file_echo.hpp"
#include "app/program/program_arguments.hpp"
#include "app/instance/single_instance.hpp"
#include "app/supervisor/stop_request.hpp"
#include "app/supervisor/supervisor.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "core/window_port.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/program_icon.hpp"

namespace torvane {

int run_window_program(Session& session, int argc, char** argv, BridgeRun bridge_run,
                       const std::function<void(BridgeGui&)>& before_run) {
    const std::vector<std::string> settings_lines = prepare_program(session, argc, argv);
    // Before any window: a second start with the same settings file ends here.
    SettingsFileClaim claim = claim_settings_file(session);
    if (!claim.instance) return claim.exit_status;
    SingleInstance* const instance = claim.instance.get();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(program_icon());
    // The window decides when the program ends: once the bridge thread has ended.
    QApplication::setQuitOnLastWindowClosed(false);
    {
        BridgeGui gui(session, std::move(bridge_run));
        session.window.store(&gui);
        // Started with --debug, the log also goes to standard output, where a terminal or a
        // test that started the program can read it.
        const bool copy_to_stdout = read_program_arguments(argc, argv).debug;
        LogFileEcho echo = with_log_file_echo(
            [&gui, copy_to_stdout](const std::string& message) {
                gui.add_log(message);
                if (copy_to_stdout) std::cout << message << std::endl;
            },
            session.clock, session.settings.file());
        session.status.set_sink(std::move(echo.sink));
        if (!echo.problem.empty()) session.status.log(echo.problem);
        log_program_files(session, echo.file, settings_lines);
        gui.set_log_file(echo.file);
        if (!session.settings.file().empty())
            gui.set_autostart(make_autostart(
                {std::filesystem::path(QCoreApplication::applicationFilePath().toStdWString()), session.settings.file()}));
        // The window closes in order, on its own thread. The watch goes before the window.
        const auto stop_requests = watch_stop_requests([&gui] {
            QMetaObject::invokeMethod(&gui.window(), [&gui] { gui.request_stop(); }, Qt::QueuedConnection);
        });
        // Called on the channel's thread; the window is touched on its own. The channel
        // stops before the window goes (it is the last to be made in this scope).
        instance->listen([&gui, &status = session.status] {
            QMetaObject::invokeMethod(&gui.window(), [&gui, &status] {
                status.log("[CONFIG] started again with this settings file: the window comes to the front");
                gui.raise_to_front();
            }, Qt::QueuedConnection);
        });
        log_single_instance_problem(session.status, *instance);
        if (before_run) before_run(gui);
        QTimer::singleShot(100, &gui.window(), [&gui] { start_bridge_thread(gui, gui.bridge_run()); });
        gui.run();
        instance->stop_listening();
        session.status.set_sink(nullptr);
        session.status.set_end_line_filter(nullptr);
        session.window.store(nullptr);
    }
    return 0;
}

}  // namespace torvane
