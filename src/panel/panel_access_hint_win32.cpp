// SPDX-License-Identifier: MIT
#include "panel/panel_access.hpp"

namespace torvane {

// A fixed message held by a string literal, so the view never dangles.
std::string_view panel_access_hint() {
    return "Windows refused access to the panel's USB device. Close any other program that uses the panel, "
           "then unplug it and plug it in again.";
}

}  // namespace torvane
