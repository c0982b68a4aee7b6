#pragma once
// The program's own command-line options (Qt's are left to Qt).

#include <filesystem>
#include <optional>
#include <string>

namespace torvane {

struct ProgramArguments {
    // --settings FILE (or --settings=FILE): the settings file to use instead of the
    // default one, made absolute against the starting folder. One program per panel each
    // keeps its own panel, CDU, brightness and window positions this way.
    std::optional<std::filesystem::path> settings_file;
    bool help = false;
    std::string error;  // an option missing its value; empty when all is well
};

ProgramArguments parse_program_arguments(int argc, char** argv);

// The lines --help prints.
std::string program_usage();

}  // namespace torvane
