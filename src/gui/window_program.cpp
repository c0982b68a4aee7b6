// SPDX-License-Identifier: MIT
#include "gui/window_program.hpp"

#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <iostream>

#include "app/autostart/autostart.hpp"
#include "app/session.hpp"
#include "app/supervisor/supervisor.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/program_icon.hpp"

namespace torvane {

WindowProgram::WindowProgram(int& argc, char** argv, std::function<void(BridgeGui&)> before_run)
    : argc_(argc), argv_(argv), before_run_(std::move(before_run)) {}

WindowProgram::~WindowProgram() = default;

void WindowProgram::open(Session& session, const ProgramArguments& options, BridgeRun bridge_run) {
    session_ = &session;
    copy_to_stdout_ = options.debug;
    app_.emplace(argc_, argv_);
    QApplication::setWindowIcon(program_icon());
    // The window decides when the program ends: once the bridge thread has ended.
    QApplication::setQuitOnLastWindowClosed(false);
    gui_ = std::make_unique<BridgeGui>(session, std::move(bridge_run));
    session.window.store(gui_.get());
}

void WindowProgram::show_line(const std::string& line) {
    gui_->add_log(line);
    if (copy_to_stdout_) std::cout << line << std::endl;
}

void WindowProgram::show_files(const std::filesystem::path& log_file) {
    gui_->set_log_file(log_file);
    if (!session_->settings.file().empty())
        gui_->set_autostart(make_autostart(
            {std::filesystem::path(QCoreApplication::applicationFilePath().toStdWString()), session_->settings.file()}));
}

// Both are called on threads of their own; the window is touched on its own thread. The
// host ends the channel and the watch before the window goes.
void WindowProgram::started_again() {
    QMetaObject::invokeMethod(&gui_->window(), [gui = gui_.get(), &status = session_->status] {
        status.log("[CONFIG] started again with this settings file: the window comes to the front");
        gui->raise_to_front();
    }, Qt::QueuedConnection);
}

void WindowProgram::stop_requested() {
    // The window closes in order, on its own thread.
    QMetaObject::invokeMethod(&gui_->window(), [gui = gui_.get()] { gui->request_stop(); }, Qt::QueuedConnection);
}

void WindowProgram::run() {
    if (before_run_) before_run_(*gui_);
    BridgeGui* const gui = gui_.get();
    QTimer::singleShot(100, &gui->window(), [gui] { start_bridge_thread(*gui, gui->bridge_run()); });
    gui->run();
}

void WindowProgram::close() {
    session_->window.store(nullptr);
    gui_.reset();
    app_.reset();
    session_ = nullptr;
}

}  // namespace torvane
