// SPDX-License-Identifier: MIT
#pragma once
// The face of the program without a window: the log goes to standard output (and, by the
// host, to the log file); the program runs until SIGINT, SIGTERM or SIGHUP (Ctrl+C or the
// console's close on Windows), when the run in progress ends in order. Where the window
// program would wait for the user after a run that ended by itself, this one looks for a
// panel again after USB_RECONNECT_INTERVAL: nobody is there to pick one.

#include "app/program/program_host.hpp"
#include "app/supervisor/supervisor.hpp"

namespace torvane {

class HeadlessProgram : public ProgramFace {
public:
    void open(Session& session, const ProgramArguments& options, BridgeRun bridge_run) override;
    void show_line(const std::string& line) override;
    void show_files(const std::filesystem::path& log_file) override;
    void started_again() override;
    void stop_requested() override;
    void run() override;
    void close() override;

private:
    Session* session_ = nullptr;
    BridgeRun bridge_run_;
    BridgeThread bridge_;
};

}  // namespace torvane
