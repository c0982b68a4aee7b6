// SPDX-License-Identifier: MIT
#include "core/platform/settings_location.hpp"

namespace torvane {

// UserFolder when settings_always_in_user_folder says so; otherwise the program folder is used
// while it can be written.
SettingsPlacement settings_placement() {
    return settings_always_in_user_folder() ? SettingsPlacement::UserFolder
                                            : SettingsPlacement::ProgramFolderIfWritable;
}

// Shown in help output; it names the folder that user_settings_folder builds from HOME.
std::string_view settings_placement_help() {
    return "Settings are kept in ~/Library/Application Support/Torvane/torvane.ini.\n";
}

std::string_view settings_environment_help() {
    return "  HOME               the user's home folder (its Library holds the settings)\n";
}

}  // namespace torvane
