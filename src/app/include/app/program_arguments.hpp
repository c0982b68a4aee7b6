// SPDX-License-Identifier: MIT
#pragma once
// The program's command line: "--debug" switches debug logging on from the start;
// "--settings FILE" chooses the settings file; "--version" and "--help" print their text
// and end the program before any window or bridge exists. The flags are recognised in any
// case; every other argument is ignored (Qt's are left to Qt).

#include <filesystem>
#include <optional>
#include <string>

namespace torvane {

struct ProgramArguments {
    bool debug = false;
    // --settings FILE (or --settings=FILE): the settings file to use instead of the
    // default one, made absolute against the starting folder. One program per panel each
    // keeps its own panel, CDU, brightness and window positions this way.
    std::optional<std::filesystem::path> settings_file;
    // The text to print on standard output before ending with 0, for the first of
    // "--version" and "--help"; absent when the program is to run.
    std::optional<std::string> print_and_exit;
    std::string error;  // an option missing its value; empty when all is well
};

ProgramArguments read_program_arguments(int argc, const char* const* argv);

// The lines --help prints.
std::string program_usage();

}  // namespace torvane
