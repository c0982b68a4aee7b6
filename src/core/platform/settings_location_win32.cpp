// SPDX-License-Identifier: MIT
#include <cstdlib>

#include "core/platform/settings_location.hpp"
#include "core/settings.hpp"

namespace torvane {

namespace {
std::filesystem::path environment_folder(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}
}  // namespace

std::optional<std::filesystem::path> user_settings_folder() {
    const wchar_t* appdata = _wgetenv(L"APPDATA");
    if (appdata == nullptr || *appdata == L'\0') return std::nullopt;
    return std::filesystem::path(appdata) / "Torvane";
}

// A copy installed under Program Files is shared by every user of the computer, and an
// administrator may well be able to write there: its settings are always the user's own.
// A portable copy anywhere else keeps them beside itself while its folder can be written.
bool settings_always_in_user_folder() {
    return folder_is_inside_any(get_app_dir(), {environment_folder(L"ProgramFiles"),
                                                environment_folder(L"ProgramW6432"),
                                                environment_folder(L"ProgramFiles(x86)")});
}

std::string_view native_line_end() { return "\r\n"; }

}  // namespace torvane
