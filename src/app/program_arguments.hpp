#pragma once
// The program's command line: "--debug" switches debug logging on from the start;
// "--version" and "--help" print their text and end the program before any window or
// bridge exists. Each is recognised in any case; every other argument is ignored.

#include <optional>
#include <string>

namespace torvane {

struct ProgramArguments {
    bool debug = false;
    // The text to print on standard output before ending with 0, for the first of
    // "--version" and "--help"; absent when the program is to run.
    std::optional<std::string> print_and_exit;
};

ProgramArguments read_program_arguments(int argc, const char* const* argv);

}  // namespace torvane
