#include <cstdlib>

#include "core/platform/settings_location.hpp"

namespace torvane {

std::optional<std::filesystem::path> user_settings_folder() {
    const wchar_t* appdata = _wgetenv(L"APPDATA");
    if (appdata == nullptr || *appdata == L'\0') return std::nullopt;
    return std::filesystem::path(appdata) / "Torvane";
}

// Installed under C:\Program Files the program folder is read-only; a portable copy keeps
// its settings beside it.
bool settings_always_in_user_folder() { return false; }

std::string_view native_line_end() { return "\r\n"; }

}  // namespace torvane
