// SPDX-License-Identifier: MIT
#pragma once
// The window program's face, shared by the product's entry and the screenshot tool: once
// the settings file is the program's it creates the application and the status window,
// shows the log in it (and on standard output with --debug), starts the bridge thread
// 100 ms after the event loop, and runs until the window is gone. A second start brings
// the window to the front; a stop request of the system closes it as the user would.
// Main thread, once; the host (app/program/program_host.hpp) calls it.

#include <functional>
#include <memory>
#include <optional>

#include <QApplication>

#include "app/program/program_host.hpp"

namespace torvane {

class BridgeGui;

class WindowProgram : public ProgramFace {
public:
    // argc and argv are main's, for the application, which keeps them. before_run, when
    // given, sees the window once it exists and before the event loop runs.
    WindowProgram(int& argc, char** argv, std::function<void(BridgeGui&)> before_run = {});
    ~WindowProgram() override;
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    void open(Session& session, const ProgramArguments& options, BridgeRun bridge_run) override;
    void show_line(const std::string& line) override;
    void show_files(const std::filesystem::path& log_file) override;
    void started_again() override;
    void stop_requested() override;
    void run() override;
    void close() override;

private:
    int& argc_;
    char** argv_;
    std::function<void(BridgeGui&)> before_run_;
    Session* session_ = nullptr;
    // Started with --debug, the log also goes to standard output, where a terminal or a
    // test that started the program can read it.
    bool copy_to_stdout_ = false;
    // The window goes before the application.
    std::optional<QApplication> app_;
    std::unique_ptr<BridgeGui> gui_;
};

}  // namespace torvane
