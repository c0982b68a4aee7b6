// What the program sets up before its window exists. Main thread, once.

#include "app/program_arguments.hpp"
#include "app/supervisor.hpp"
#include "core/platform/console.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

void prepare_program(int argc, char** argv) {
    if (read_program_arguments(argc, argv).debug) DEBUG.store(true);
    RUNTIME_CONFIG.reset();
    clear_console();
    SHUTDOWN_REQUESTED.install(&BRIDGE_CONTROL);
    configure_config_path();
    // A restart ends a run like a shutdown does; only the shutdown shows its "[END]" line.
    STATUS.set_end_line_filter([] { return BRIDGE_CONTROL.restart_pending(); });
}

}  // namespace torvane
