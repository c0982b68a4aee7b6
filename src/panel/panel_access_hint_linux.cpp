// SPDX-License-Identifier: MIT
#include "core/settings.hpp"
#include "panel/panel_access.hpp"
#include "panel/udev_rule_hint.hpp"

// Where `cmake --install` puts the rule (the build's TORVANE_UDEV_RULES_DIR).
#ifndef TORVANE_UDEV_RULES_DIR
#define TORVANE_UDEV_RULES_DIR "lib/udev/rules.d"
#endif

namespace torvane {

std::string_view panel_access_hint() {
    static const std::string hint = udev_rule_hint(get_app_dir(), TORVANE_UDEV_RULES_DIR);
    return hint;
}

}  // namespace torvane
