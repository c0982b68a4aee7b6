// SPDX-License-Identifier: MIT
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/platform/settings_location.hpp"

namespace torvane {

namespace {
std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}
}  // namespace

// An application bundle's own folder is not writable; settings live with the user.
std::optional<std::filesystem::path> user_settings_folder() {
    const std::filesystem::path home = home_folder();
    if (home.empty()) return std::nullopt;
    return home / "Library" / "Application Support" / "Torvane";
}

bool settings_always_in_user_folder() { return true; }

std::string_view native_line_end() { return "\n"; }

}  // namespace torvane
