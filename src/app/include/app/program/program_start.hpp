// SPDX-License-Identifier: MIT
#pragma once
// What the program sets up before it shows anything, and the lines that say where its
// files are. Main thread, once, from the program's host.

#include <filesystem>

#include "app/program/program_arguments.hpp"

namespace torvane {

struct Session;
struct SessionState;

// Program start before the window: debug logging from the options, the session's runtime
// defaults, console clear, its settings path (the options' file, or the one chosen for
// this computer), the "[END]" filter.
void prepare_program(Session& session, const ProgramArguments& options);
// The start's lines that say where things are: "[CONFIG] settings file: {path}", and the
// log file when one is written. Once the status log has its sink.
void log_program_files(SessionState& session, const std::filesystem::path& log_file);

}  // namespace torvane
