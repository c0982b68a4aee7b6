// SPDX-License-Identifier: MIT
#include "app/program/program_host.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/instance/single_instance.hpp"
#include "app/log_file/log_file_echo.hpp"
#include "app/program/program_start.hpp"
#include "app/session.hpp"
#include "app/supervisor/stop_request.hpp"
#include "core/clock.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

int run_program(const ProgramHost& host, int argc, char** argv) {
    return run_program(host, system_session_parts(), argc, argv);
}

int run_program(const ProgramHost& host, const SessionParts& parts, int argc, char** argv) {
    // Read once, before anything else: a toolkit may take its own options out of argv later.
    const ProgramArguments options = read_program_arguments(argc, argv, host.name);
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", std::string(host.name).c_str(), options.error.c_str(),
                     program_usage(host.name).c_str());
        return 2;
    }
    if (options.print_and_exit) {
        std::fputs(options.print_and_exit->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    Session session(parts);
    BridgeRun bridge_run = host.bridge_runs(session);
    const std::vector<std::string> settings_lines = prepare_program(session, options);
    // Before the face shows anything: a second start with the same settings file ends here.
    SettingsFileClaim claim = claim_settings_file(session);
    if (!claim.instance) return claim.exit_status;
    SingleInstance& instance = *claim.instance;

    ProgramFace& face = host.face;
    face.open(session, options, std::move(bridge_run));
    LogFileEcho echo = with_log_file_echo([&face](const std::string& line) { face.show_line(line); },
                                          session.clock, session.settings.file(), local_time_stamp);
    session.status.set_sink(std::move(echo.sink));
    if (!echo.problem.empty()) session.status.log(echo.problem);
    log_program_files(session, echo.file, settings_lines);
    face.show_files(echo.file);
    std::unique_ptr<StopRequestWatch> stop_requests = watch_stop_requests([&face] { face.stop_requested(); });
    instance.listen([&face] { face.started_again(); });
    log_single_instance_problem(session.status, instance);

    face.run();

    // The channel and the watch end before the face lets go of what they call.
    instance.stop_listening();
    session.status.set_sink(nullptr);
    session.status.set_end_line_filter(nullptr);
    stop_requests.reset();
    face.close();
    return 0;
}

}  // namespace torvane
