#include "app/program_arguments.hpp"

#include <string_view>

#include "core/constants.hpp"
#include "core/text.hpp"

namespace torvane {

namespace {

bool same_ignoring_case(std::string_view arg, std::string_view name) { return text::iequals(arg, name); }

std::string version_text() { return std::string(APPLICATION_TITLE) + " " + std::string(VERSION) + "\n"; }

std::string help_text() {
    return "Usage: torvane [--debug]\n"
           "Connects a WINCTRL CDU panel to the PSX simulator and shows what it does in its window.\n"
           "\n"
           "  --debug     log debug messages from the start (also from the window's menu)\n"
           "  --version   print the version and exit\n"
           "  --help      print this help and exit\n";
}

}  // namespace

ProgramArguments read_program_arguments(int argc, const char* const* argv) {
    ProgramArguments out;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view arg = argv[i];
        if (same_ignoring_case(arg, "--debug")) {
            out.debug = true;
        } else if (!out.print_and_exit && same_ignoring_case(arg, "--version")) {
            out.print_and_exit = version_text();
        } else if (!out.print_and_exit && same_ignoring_case(arg, "--help")) {
            out.print_and_exit = help_text();
        }
    }
    return out;
}

}  // namespace torvane
