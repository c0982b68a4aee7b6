// SPDX-License-Identifier: MIT
#include "core/platform/settings_location.hpp"

namespace torvane {

// Installed programs keep their settings with the user; a torvane.ini put beside the
// program (an unpacked archive, a build tree used on purpose) keeps it portable.
SettingsPlacement settings_placement() { return SettingsPlacement::UserFolderUnlessPortable; }

std::string_view settings_placement_help() {
    return "Settings are kept in $XDG_CONFIG_HOME/torvane/torvane.ini (default\n"
           "~/.config/torvane/torvane.ini). A torvane.ini beside the program, in a folder that\n"
           "can be written, is used instead (a portable copy); nothing is ever created beside\n"
           "the program, whoever runs it.\n";
}

std::string_view settings_environment_help() {
    return "  XDG_CONFIG_HOME    the folder of the settings folder (default ~/.config)\n"
           "  HOME               the user's home folder\n"
           "  XDG_RUNTIME_DIR    the folder of the panels' lock files (else /run/user/UID, else\n"
           "                     a folder torvane-UID of the user's alone in /run/lock or /tmp)\n";
}

}  // namespace torvane
