// SPDX-License-Identifier: MIT
#include "panel/panel_access.hpp"

namespace torvane {

// The view points at a string literal, so it stays valid for the whole run.
std::string_view panel_access_hint() {
    return "macOS refused access to the panel's USB device. Allow Torvane under System Settings > Privacy & "
           "Security > Input Monitoring, then start it again.";
}

}  // namespace torvane
