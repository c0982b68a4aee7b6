// SPDX-License-Identifier: MIT
// What the program sets up before its window exists. Main thread, once.

#include "app/program/program_start.hpp"

#include "app/session.hpp"
#include "core/clock.hpp"
#include "panel/hid_device.hpp"
#include "core/platform/console.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

SessionParts system_session_parts() { return SessionParts{hidapi_backend(), steady_timer_clock(), std::nullopt}; }

std::vector<std::string> prepare_program(Session& session, const ProgramArguments& args) {
    if (args.debug) {
        session.status.set_debug(true);
        attach_parent_console();
    }
    session.runtime_config.reset();
    clear_console();
    // After the clear: its command runs with the signals as the program found them.
    ignore_broken_pipe_signal();
    // A file named on the command line is used as it is: no folder choice, no copy.
    if (args.settings_file)
        session.settings.set_file(*args.settings_file);
    else
        configure_config_path(session);
    std::vector<std::string> settings_lines = session.settings.load();
    // A restart ends a run like a shutdown does; only the shutdown shows its "[END]" line.
    session.status.set_end_line_filter([&control = session.bridge_control] { return control.restart_pending(); });
    return settings_lines;
}

void log_program_files(SessionState& session, const std::filesystem::path& log_file,
                       const std::vector<std::string>& settings_lines) {
    const std::filesystem::path settings = session.settings.file();
    session.status.log("[CONFIG] settings file: " +
                       (settings.empty() ? std::string("none (settings are not saved)") : settings.string()));
    if (!log_file.empty()) session.status.log("[CONFIG] log file: " + log_file.string());
    for (const std::string& line : settings_lines) session.status.log(line);
}

}  // namespace torvane
