// SPDX-License-Identifier: MIT
// virtual_panel: a software WINCTRL CDU. The bridge reaches it through the hidapi
// stand-in library (LD_LIBRARY_PATH=<build>/virtual-hid); scripts and tests drive it
// through its control socket or standard input.
//
//   virtual_panel [--headless] [--pid 0xBB37] [--socket PATH] [--control PATH]
//                 [--scale N] [--no-stdin] [--serial TEXT] [--hid-path TEXT] [--at X,Y]

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <string>
#include <unistd.h>

#include "app/display_renderer.hpp"
#include "app/panel_window.hpp"
#include "core/control_commands.hpp"
#include "core/control_server.hpp"
#include "core/hid_server.hpp"
#include "core/key_driver.hpp"
#include "core/virtual_panel.hpp"

using namespace torvane::vpanel;

namespace {

// stop_signal is set by SIGINT, SIGTERM or the quit command. It is atomic so that the handler's
// write is seen by the poll timer on the GUI thread.
std::atomic<bool> stop_signal{false};
// The handler only stores the flag. Quitting happens on the Qt thread through stop_poll.
void on_signal(int) { stop_signal = true; }

struct Options {
    bool headless = false;
    bool read_stdin = true;
    std::uint16_t pid = DEFAULT_PRODUCT_ID;
    std::string socket = default_socket_path();
    std::string control;
    int scale = 1;
    std::string serial = "VPANEL-0001";
    std::string hid_path = "virtual-panel";
    std::optional<std::pair<int, int>> at;  // the window's top left corner on the screen
};

// With a problem, usage prints it and exits with 2. With nullptr (--help), it exits with 0.
[[noreturn]] void usage(const char* problem) {
    if (problem) std::fprintf(stderr, "virtual_panel: %s\n", problem);
    std::fprintf(stderr,
                 "usage: virtual_panel [--headless] [--pid 0xBB37] [--socket PATH] [--control PATH]\n"
                 "                     [--scale N] [--no-stdin] [--serial TEXT] [--hid-path TEXT] [--at X,Y]\n"
                 "Run the bridge with LD_LIBRARY_PATH=<build>/virtual-hid to drive this panel.\n");
    std::exit(problem ? 2 : 0);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // value() takes the next argument and advances i past it. If no argument follows, the
        // program ends through usage.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value after " + a).c_str());
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--no-stdin") {
            o.read_stdin = false;
        } else if (a == "--pid") {
            try {
                // Parsing is in base 16, so both "0xBB37" and "BB37" are accepted. Text with no
                // digits throws and lands in the catch below. Zero and values above 0xFFFF are
                // rejected.
                unsigned long pid = std::stoul(value(), nullptr, 16);
                if (pid == 0 || pid > 0xFFFF) usage("product id out of range");
                o.pid = static_cast<std::uint16_t>(pid);
            } catch (const std::exception&) {
                usage("--pid wants a hexadecimal product id");
            }
        } else if (a == "--socket") {
            o.socket = value();
        } else if (a == "--serial") {
            o.serial = value();
        } else if (a == "--hid-path") {
            o.hid_path = value();
        } else if (a == "--at") {
            int x = 0, y = 0;
            // Both numbers must parse: "100,200" puts the window's corner at (100, 200).
            if (std::sscanf(value().c_str(), "%d,%d", &x, &y) != 2) usage("--at wants X,Y");
            o.at = std::make_pair(x, y);
        } else if (a == "--control") {
            o.control = value();
        } else if (a == "--scale") {
            // atoi gives 0 for text that is not a number, so the range check rejects it as well.
            o.scale = std::atoi(value().c_str());
            if (o.scale < 1 || o.scale > 4) usage("--scale wants 1 to 4");
        } else if (a == "--help" || a == "-h") {
            usage(nullptr);
        } else {
            usage(("unknown option " + a).c_str());
        }
    }
    // This runs after the loop, so a --socket given anywhere on the line still decides the default
    // control path.
    if (o.control.empty()) o.control = control_socket_path(o.socket);
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    // Headless runs need no display server: Qt draws into images only.
    if (options.headless && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    VirtualPanel panel(options.pid);
    panel.set_path_and_serial(options.hid_path, options.serial);
    panel.set_violation_listener([](const std::string& text) {
        std::fprintf(stderr, "[virtual panel] violation: %s\n", text.c_str());
    });
    KeyDriver keys(panel);
    ControlCommands commands(panel, keys);
    // The control command "png" uses the same renderer as the window's Save PNG button.
    commands.png_renderer = [&panel](const std::string& path, int scale) { return save_display_png(panel, path, scale); };
    // The quit command raises the same flag as the signals, so every stop goes through stop_poll.
    commands.on_quit = [] { stop_signal = true; };

    HidServer hid(panel, options.socket);
    ControlServer control(commands, options.control);
    std::string error;
    // The check short-circuits: if the HID server fails, the control server is never started.
    // Either failure writes its reason into error.
    if (!hid.start(error) || !control.start(error)) {
        std::fprintf(stderr, "virtual_panel: %s\n", error.c_str());
        return 1;
    }
    // A panel started in the background of a terminal must not read it: the terminal
    // would stop the whole process.
    bool background = ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp();
    if (options.read_stdin && !background) control.start_stdin();
    std::fprintf(stderr, "[virtual panel] %s (PID %04X) at %s, control at %s\n", product_label(options.pid).c_str(),
                 options.pid, options.socket.c_str(), options.control.c_str());

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    QTimer stop_poll;
    QObject::connect(&stop_poll, &QTimer::timeout, &app, [] {
        if (stop_signal) QApplication::quit();
    });
    // The flag is checked every 100 ms, so a signal can take up to that long to stop the program.
    stop_poll.start(100);

    std::unique_ptr<PanelWindow> window;
    if (!options.headless) {
        window = std::make_unique<PanelWindow>(panel, keys, options.scale);
        if (options.at) window->move(options.at->first, options.at->second);
        window->show();
        // Only a windowed run quits when its window closes. A headless run lasts until a signal or
        // the quit command.
        QApplication::setQuitOnLastWindowClosed(true);
    }
    int rc = app.exec();
    // The window is destroyed first, then the control server, then the HID server. Panel, keys and
    // commands were declared earlier, so they outlive all three.
    window.reset();
    control.stop();
    hid.stop();
    return rc;
}
