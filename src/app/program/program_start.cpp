// SPDX-License-Identifier: MIT
// What the program sets up before its window exists. Main thread, once.

#include "app/program/program_start.hpp"

#include "app/session.hpp"
#include "core/platform/console.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

void prepare_program(Session& session, const ProgramArguments& args) {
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
    // A restart ends a run like a shutdown does; only the shutdown shows its "[END]" line.
    session.status.set_end_line_filter([&control = session.bridge_control] { return control.restart_pending(); });
}

void log_program_files(SessionState& session, const std::filesystem::path& log_file) {
    const std::filesystem::path settings = session.settings.file();
    session.status.log("[CONFIG] settings file: " +
                       (settings.empty() ? std::string("none (settings are not saved)") : settings.string()));
    if (!log_file.empty()) session.status.log("[CONFIG] log file: " + log_file.string());
}

}  // namespace torvane
