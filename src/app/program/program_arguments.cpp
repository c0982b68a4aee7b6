// SPDX-License-Identifier: MIT
#include "app/program/program_arguments.hpp"

#include <string_view>
#include <system_error>

#include "app/log_file/log_file_echo.hpp"
#include "core/constants.hpp"
#include "core/platform/settings_location.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

bool same_ignoring_case(std::string_view arg, std::string_view name) { return text::iequals(arg, name); }

// Ends with a newline because run_program prints it as it is.
std::string version_text() { return std::string(APPLICATION_TITLE) + " " + std::string(VERSION) + "\n"; }

constexpr std::string_view SETTINGS_PREFIX = "--settings=";

}  // namespace

std::string program_usage(std::string_view program) {
    // Only the name "torvane" gets the window's wording; any other name gets the windowless line.
    const bool windowed = program == "torvane";
    return "Usage: " + std::string(program) + " [--debug] [--settings FILE]\n" +
           (windowed ? "Connects a WINCTRL CDU panel to the PSX simulator and shows what it does in its window.\n"
                     : "Connects a WINCTRL CDU panel to the PSX simulator, without a window; stops on Ctrl+C.\n") +
           "\n"
           "  --debug          log debug messages from the start (also from the window's menu)\n"
           "  --settings FILE  use FILE as the settings file (created when missing), so that\n"
           "                   each program of a cockpit keeps its own panel and settings;\n"
           "                   the log goes beside it as NAME.log (NAME.log.log when FILE\n"
           "                   is itself NAME.log: the log never takes the settings' place)\n"
           "  --version        print the version and exit\n"
           "  --help           print this help and exit\n"
           "\n" +
           std::string(settings_placement_help());
}

std::string program_help(const fs::path& settings_file, const fs::path& log_file, std::string_view program) {
    // An empty path is printed as "(none)".
    const auto shown = [](const fs::path& path) { return path.empty() ? std::string("(none)") : path.string(); };
    return program_usage(program) +
           "\n"
           "Settings file: " + shown(settings_file) + "\n" +
           "Log file:      " + shown(log_file) + "\n" +
           "\n"
           "Environment:\n"
           "  TORVANE_LOG_FILE   write the log to this file instead of the one beside the settings\n"
           "                     (refused when it or its rotated FILE.1 to FILE.3 is the settings file)\n"
           "  TORVANE_LOCK_DIR   keep the panels' lock files in this folder\n" +
           std::string(settings_environment_help());
}

ProgramArguments read_program_arguments(int argc, const char* const* argv, std::string_view program) {
    ProgramArguments out;
    bool help = false;
    // Only the first mistake is kept: "--x --y" reports '--x'. The loop still reads the rest, so a
    // later --settings is still recorded.
    const auto mistake = [&out](std::string text) {
        if (out.error.empty()) out.error = std::move(text);
    };
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view arg = argv[i];
        std::optional<std::string_view> file;
        // Names are compared ignoring case, so "--DEBUG" counts too.
        if (same_ignoring_case(arg, "--debug")) {
            out.debug = true;
        } else if (same_ignoring_case(arg, "--settings")) {
            // "--settings --debug" is a forgotten FILE, not a file named "--debug".
            if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1] || std::string_view(argv[i + 1]).starts_with("--")) {
                mistake("--settings needs a FILE");
                continue;
            }
            file = argv[++i];
        } else if (arg.size() >= SETTINGS_PREFIX.size() && same_ignoring_case(arg.substr(0, SETTINGS_PREFIX.size()), SETTINGS_PREFIX)) {
            file = arg.substr(SETTINGS_PREFIX.size());
            if (file->empty()) {
                mistake("--settings needs a FILE");
                continue;
            }
        } else if (same_ignoring_case(arg, "--version")) {
            // Whichever of --version and --help comes first wins. "--help --version" prints help;
            // "--version --help" prints the version.
            if (!out.print_and_exit && !help) out.print_and_exit = version_text();
        } else if (same_ignoring_case(arg, "--help")) {
            if (!out.print_and_exit) help = true;
        } else if (arg.starts_with("-")) {
            mistake("unknown option '" + std::string(arg) + "'");
        } else {
            mistake("unexpected argument '" + std::string(arg) + "'");
        }
        // A later --settings replaces an earlier one. The path is made absolute against the
        // current folder, or kept as given when that fails.
        if (file) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(fs::path(*file), ec);
            out.settings_file = ec ? fs::path(*file) : absolute;
        }
    }
    // Help is built after the loop, so it shows the last --settings given. run_program checks
    // error before print_and_exit, so a mistake beats help.
    if (help) {
        // Found without making the settings folder: asking for help changes nothing.
        const fs::path settings = out.settings_file ? *out.settings_file : expected_config_path();
        // The log path shown is derived from the settings path, as it would be when the program
        // runs.
        out.print_and_exit = program_help(settings, log_file_path(settings), program);
    }
    return out;
}

}  // namespace torvane
