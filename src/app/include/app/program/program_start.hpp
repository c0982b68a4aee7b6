// SPDX-License-Identifier: MIT
#pragma once
// What the program sets up before it shows anything, and the lines that say where its
// files are. Main thread, once, from the program's host.

#include <filesystem>
#include <string>
#include <vector>

#include "app/program/program_arguments.hpp"

namespace torvane {

struct Session;
struct SessionParts;
struct SessionState;

// What the program's session is built with: the system's panels (hidapi), its steady
// clock and the system's lock folder. The one place that names them.
SessionParts system_session_parts();

// Program start before the window: debug logging from the options, the session's runtime
// defaults, console clear, its settings path (the options' file, or the one chosen for
// this computer) and its settings (loaded here, once), the "[END]" filter. Returns what
// loading the settings found to say, for log_program_files.
[[nodiscard]] std::vector<std::string> prepare_program(Session& session, const ProgramArguments& options);
// The start's lines that say where things are: "[CONFIG] settings file: {path}", the log
// file when one is written, then settings_lines. Once the status log has its sink.
void log_program_files(SessionState& session, const std::filesystem::path& log_file,
                       const std::vector<std::string>& settings_lines);

}  // namespace torvane
