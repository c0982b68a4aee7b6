#include "core/platform/settings_location.hpp"

namespace torvane {

// The program folder's file is the settings file here.
std::optional<std::filesystem::path> user_settings_folder() { return std::nullopt; }

std::string_view native_line_end() { return "\n"; }

}  // namespace torvane
