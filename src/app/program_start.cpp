// What the program sets up before its window exists. Main thread, once.

#include <algorithm>
#include <cctype>
#include <string>

#include "app/program_arguments.hpp"
#include "app/supervisor.hpp"
#include "core/platform/console.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

bool is_debug_argument(std::string arg) {
    std::transform(arg.begin(), arg.end(), arg.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return arg == "--debug";
}

}  // namespace

void prepare_program(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && is_debug_argument(argv[i])) DEBUG.store(true);
    RUNTIME_CONFIG.reset();
    clear_console();
    SHUTDOWN_REQUESTED.install(&BRIDGE_CONTROL);
    configure_config_path();
    if (const auto chosen = parse_program_arguments(argc, argv).settings_file) CONFIG_FILE.store(*chosen);
    // A restart ends a run like a shutdown does; only the shutdown shows its "[END]" line.
    STATUS.set_end_line_filter([] { return BRIDGE_CONTROL.restart_pending(); });
}

}  // namespace torvane
