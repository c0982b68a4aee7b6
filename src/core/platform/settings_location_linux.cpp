// SPDX-License-Identifier: MIT
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/platform/settings_location.hpp"

namespace torvane {

namespace {
// HOME when it is set and not empty; otherwise the home folder in the user's password entry,
// skipped when empty; nullopt when neither is found.
std::optional<std::filesystem::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
        return std::filesystem::path(pw->pw_dir);
    return std::nullopt;
}
}  // namespace

// An unset XDG_CONFIG_HOME is passed as nullopt, while a set but empty one is passed as an empty
// view; the home folder is looked up on every call.
std::optional<std::filesystem::path> user_settings_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    return xdg_settings_folder(xdg != nullptr ? std::optional<std::string_view>(xdg) : std::nullopt, home_folder());
}

// A portable copy keeps its settings beside the program (settings_placement_linux.cpp).
bool settings_always_in_user_folder() { return false; }

// Lines of a written settings file end with LF alone.
std::string_view native_line_end() { return "\n"; }

}  // namespace torvane
