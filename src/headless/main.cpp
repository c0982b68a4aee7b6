// SPDX-License-Identifier: MIT
// torvane-headless: the bridge without a window. It takes the same options and settings
// file as torvane, logs to standard output and to the log file, and runs until SIGINT,
// SIGTERM or SIGHUP (Ctrl+C or the console's close on Windows), when the run in progress ends in
// order. Where the window program would wait for the user after a run that ended by
// itself, this one looks for a panel again after USB_RECONNECT_INTERVAL: nobody is there
// to pick one.

#include <cstdio>
#include <iostream>

#include "app/log_file/log_file_echo.hpp"
#include "app/program/program_arguments.hpp"
#include "app/instance/single_instance.hpp"
#include "app/supervisor/stop_request.hpp"
#include "app/supervisor/supervisor.hpp"
#include "app/session.hpp"
#include "core/clock.hpp"
#include "bridge/bridge_run.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

int main(int argc, char** argv) {
    using namespace torvane;
    const ProgramArguments args = read_program_arguments(argc, argv, "torvane-headless");
    if (!args.error.empty()) {
        std::fprintf(stderr, "torvane-headless: %s\n%s", args.error.c_str(),
                     program_usage("torvane-headless").c_str());
        return 2;
    }
    if (args.print_and_exit) {
        std::fputs(args.print_and_exit->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Session session{system_session_parts()};
    const std::vector<std::string> settings_lines = prepare_program(session, argc, argv);
    SettingsFileClaim claim = claim_settings_file(session);
    if (!claim.instance) return claim.exit_status;
    SingleInstance* const instance = claim.instance.get();

    LogFileEcho echo = with_log_file_echo([](const std::string& message) { std::cout << message << std::endl; },
                                          session.clock, session.settings.file());
    session.status.set_sink(std::move(echo.sink));
    if (!echo.problem.empty()) session.status.log(echo.problem);
    log_program_files(session, echo.file, settings_lines);
    instance->listen([&status = session.status] {
        status.log("[CONFIG] started again with this settings file; this program has no window to show");
    });
    log_single_instance_problem(session.status, *instance);

    BridgeControl& control = session.bridge_control;
    const auto watch = watch_stop_requests([&control] { control.request_shutdown(); });
    const BridgeRunOptions options{session.clock, session.hid_backend};
    const BridgeRun run = supervised_bridge_run(session, options);
    BridgeThread bridge;
    bridge.start(session.status, [&session, &control, &run] {
        while (!control.shutdown_requested()) {
            run_supervisor(session, run);
            session.clock.wait(control.shutdown_event(), USB_RECONNECT_INTERVAL);
        }
    });
    bridge.join();
    instance->stop_listening();
    session.status.set_sink(nullptr);
    watch->finished();
    return 0;
}
