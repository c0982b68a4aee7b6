// SPDX-License-Identifier: MIT
#include "headless_program.hpp"

#include <iostream>

#include "core/status_log.hpp"

namespace torvane {

// Keeps the session and the bridge run for later calls; run() and stop_requested() dereference
// session_, so open() must come first. The arguments are not used.
void HeadlessProgram::open(Session& session, const ProgramArguments&, BridgeRun bridge_run) {
    session_ = &session;
    bridge_run_ = std::move(bridge_run);
}

void HeadlessProgram::show_line(const std::string& line) { std::cout << line << std::endl; }

// The log file is named among the program's files; nothing else shows it.
void HeadlessProgram::show_files(const std::filesystem::path&) {}

void HeadlessProgram::started_again() {
    session_->status.log("[CONFIG] started again with this settings file; this program has no window to show");
}

void HeadlessProgram::stop_requested() { session_->bridge_control.request_shutdown(); }

void HeadlessProgram::run() {
    Session& session = *session_;
    BridgeControl& control = session.bridge_control;
    // The bridge thread loops: each pass runs one supervised bridge run, then waits on the
    // shutdown event with USB_RECONNECT_INTERVAL as the limit before checking for shutdown again.
    bridge_.start(session.status, [&session, &control, &run = bridge_run_] {
        while (!control.shutdown_requested()) {
            run_supervisor(session, run);
            session.clock.wait(control.shutdown_event(), USB_RECONNECT_INTERVAL);
        }
    });
    // run() blocks here until the bridge thread has ended.
    bridge_.join();
}

// After close(), run() and stop_requested() would dereference a null session.
void HeadlessProgram::close() {
    bridge_run_ = nullptr;
    session_ = nullptr;
}

}  // namespace torvane
