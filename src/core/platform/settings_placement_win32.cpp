// SPDX-License-Identifier: MIT
#include "core/platform/settings_location.hpp"

namespace torvane {

// A copy inside one of the Program Files folders keeps its settings in the user folder; any other
// copy keeps them beside itself while that folder can be written.
SettingsPlacement settings_placement() {
    return settings_always_in_user_folder() ? SettingsPlacement::UserFolder
                                            : SettingsPlacement::ProgramFolderIfWritable;
}

// The backslashes are escaped; the help shows %APPDATA%\Torvane\torvane.ini.
std::string_view settings_placement_help() {
    return "Settings are kept in torvane.ini beside the program while its folder can be\n"
           "written (a portable copy), otherwise in %APPDATA%\\Torvane\\torvane.ini.\n";
}

// Each line is indented to line up with the other systems' environment help.
std::string_view settings_environment_help() {
    return "  APPDATA            the folder of the per-user settings folder\n"
           "  ProgramData        the folder of the panels' lock files\n";
}

}  // namespace torvane
