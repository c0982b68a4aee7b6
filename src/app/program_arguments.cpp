/*
 * Reads the options of the command line: --settings FILE or --settings=FILE, made absolute, and
 * --help or -h; program_usage gives the fixed help text. Names are compared exactly, and anything
 * else, --debug included, is passed over without complaint.
 */
#include "app/program_arguments.hpp"

#include <string_view>
#include <system_error>

namespace torvane {

namespace fs = std::filesystem;

ProgramArguments parse_program_arguments(int argc, char** argv) {
    ProgramArguments out;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::string_view arg = argv[i];
        std::optional<std::string_view> file;
        // "--SETTINGS" is not recognised here, since the comparison keeps case.
        if (arg == "--settings") {
            // "--settings --debug" is a forgotten FILE, not a file named "--debug".
            if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1] || std::string_view(argv[i + 1]).starts_with("--")) {
                // Each missing FILE overwrites error, so the last one reported is kept.
                out.error = "--settings needs a FILE";
                continue;
            }
            file = argv[++i];
        } else if (arg.starts_with("--settings=")) {
            file = arg.substr(std::string_view("--settings=").size());
            if (file->empty()) {
                out.error = "--settings needs a FILE";
                continue;
            }
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        }
        // When several files are named, the last one wins. A failed absolute() leaves the path as
        // it was given.
        if (file) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(fs::path(*file), ec);
            out.settings_file = ec ? fs::path(*file) : absolute;
        }
    }
    return out;
}

std::string program_usage() {
    return "Usage: torvane [--settings FILE] [--debug] [--help]\n"
           "  --settings FILE  use FILE as the settings file (created when missing), so that\n"
           "                   each program of a cockpit keeps its own panel and settings\n"
           "  --debug          log debugging lines too\n"
           "  --help           show this help and exit\n";
}

}  // namespace torvane
