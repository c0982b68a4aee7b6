#pragma once
// Where the settings file lives on this system, and how its lines end when written.

#include <filesystem>
#include <optional>
#include <string_view>

namespace torvane {

// The per-user settings folder where this system keeps the file instead of the program
// folder (macOS: ~/Library/Application Support/Torvane); nullopt elsewhere.
std::optional<std::filesystem::path> user_settings_folder();

// CR LF on Windows, LF elsewhere.
std::string_view native_line_end();

// The settings file to use: "torvane.ini" in app_dir without a user folder; otherwise in the
// user folder, which is created, and into which the program folder's file is copied once
// with its timestamps (a failed copy is ignored). A user folder that cannot be created is
// logged and the program folder's file is used.
std::filesystem::path choose_config_file(const std::filesystem::path& app_dir,
                                         const std::optional<std::filesystem::path>& user_folder);

}  // namespace torvane
