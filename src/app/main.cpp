// The program's entry: prepare the program, create the window, start the bridge thread
// 100 ms later, and run the window's event loop until the window is gone.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/log_file_echo.hpp"
#include "app/program_arguments.hpp"
#include "app/supervisor.hpp"
#include "core/bridge_run.hpp"
#include "core/status_log.hpp"
#include "core/window_port.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/screenshot_tour.hpp"
#include "gui/stop_signal.hpp"

int main(int argc, char** argv) {
    using namespace torvane;
    const ProgramArguments args = parse_program_arguments(argc, argv);
    if (args.help) {
        std::fputs(program_usage().c_str(), stdout);
        return 0;
    }
    if (!args.error.empty()) {
        std::fprintf(stderr, "torvane: %s\n%s", args.error.c_str(), program_usage().c_str());
        return 2;
    }
    prepare_program(argc, argv);
    QApplication app(argc, argv);
    // The window decides when the program ends: once the bridge thread has ended.
    QApplication::setQuitOnLastWindowClosed(false);
    {
        BridgeGui gui([] { bridge_main(); });
        GUI_APP.store(&gui);
        STATUS.set_sink(with_log_file_echo([&gui](const std::string& message) { gui.add_log(message); }));
        install_stop_request_handler([&gui] { gui.request_stop(); });
        start_screenshot_tour_if_asked(gui);
        QTimer::singleShot(100, &gui.window(), [&gui] { _start_bridge_thread(gui, gui.bridge_run()); });
        gui.run();
        STATUS.set_sink(nullptr);
        GUI_APP.store(nullptr);
    }
    return 0;
}
