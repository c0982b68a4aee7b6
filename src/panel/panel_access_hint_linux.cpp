#include "panel/panel_access.hpp"

namespace torvane {

std::string_view panel_access_hint() {
    return "this user may not use the panel's USB device. Install the udev rule 60-torvane-winctrl.rules "
           "(the .deb and `cmake --install` put it in /usr/lib/udev/rules.d; see the README), then unplug "
           "the panel and plug it in again.";
}

}  // namespace torvane
