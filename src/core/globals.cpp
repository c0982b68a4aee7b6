// SPDX-License-Identifier: MIT
// Program-wide objects that more than one subsystem names.
#include "core/shutdown_flag.hpp"
#include "core/window_port.hpp"

namespace torvane {

ShutdownFlagHandle SHUTDOWN_REQUESTED;
std::atomic<WindowPort*> GUI_APP{nullptr};

}  // namespace torvane
