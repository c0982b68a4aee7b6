#include "gui/window_program.hpp"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/log_file_echo.hpp"
#include "app/supervisor.hpp"
#include "core/status_log.hpp"
#include "core/window_port.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/stop_signal.hpp"

namespace torvane {

int run_window_program(int argc, char** argv, std::function<void()> bridge_run,
                       const std::function<void(BridgeGui&)>& before_run) {
    prepare_program(argc, argv);
    QApplication app(argc, argv);
    // The window decides when the program ends: once the bridge thread has ended.
    QApplication::setQuitOnLastWindowClosed(false);
    {
        BridgeGui gui(std::move(bridge_run));
        GUI_APP.store(&gui);
        STATUS.set_sink(with_log_file_echo([&gui](const std::string& message) { gui.add_log(message); }));
        install_stop_request_handler([&gui] { gui.request_stop(); });
        if (before_run) before_run(gui);
        QTimer::singleShot(100, &gui.window(), [&gui] { _start_bridge_thread(gui, gui.bridge_run()); });
        gui.run();
        STATUS.set_sink(nullptr);
        GUI_APP.store(nullptr);
    }
    return 0;
}

}  // namespace torvane
