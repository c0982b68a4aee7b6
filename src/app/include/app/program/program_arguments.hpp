// SPDX-License-Identifier: MIT
#pragma once
// The program's command line: "--debug" switches debug logging on from the start;
// "--settings FILE" chooses the settings file; "--version" and "--help" print their text
// and end the program before any window or bridge exists. The flags are recognised in any
// case; any other argument is an error, so a mistyped option never starts the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
    // The first mistake: an unknown option or other argument ("unknown option '--hepl'"),
    // or an option missing its value. Empty when all is well.
    std::string error;
};

// `program` names the program in the usage that --help prints.
ProgramArguments read_program_arguments(int argc, const char* const* argv, std::string_view program = "torvane");

// The usage: the options and where the settings live, for the program of that name.
std::string program_usage(std::string_view program = "torvane");
// What --help prints: the usage, the settings file and log file this start would use, and
// the environment variables the program reads.
std::string program_help(const std::filesystem::path& settings_file, const std::filesystem::path& log_file,
                         std::string_view program = "torvane");

}  // namespace torvane
