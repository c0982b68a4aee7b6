// SPDX-License-Identifier: MIT
// Program-wide objects that more than one subsystem names.
#include "core/window_port.hpp"

namespace torvane {

std::atomic<WindowPort*> GUI_APP{nullptr};

}  // namespace torvane
