// SPDX-License-Identifier: MIT
#pragma once
// Where the settings file lives on this system, and how its lines end when written.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/status_log.hpp"

namespace torvane {

// The per-user settings folder of this system: ~/Library/Application Support/Torvane on
// macOS, %APPDATA%\Torvane on Windows, $XDG_CONFIG_HOME/torvane (default
// ~/.config/torvane) elsewhere; nullopt when the system names no such folder.
std::optional<std::filesystem::path> user_settings_folder();

// True where the program folder is never the place for settings (macOS, whose program
// folder lies inside the application bundle); elsewhere the per-user folder is used only
// when the program folder cannot be written.
bool settings_always_in_user_folder();

// CR LF on Windows, LF elsewhere.
std::string_view native_line_end();

// The XDG rule: $XDG_CONFIG_HOME when it is set to an absolute path, else ~/.config;
// with "torvane" appended. nullopt when neither is known.
std::optional<std::filesystem::path> xdg_settings_folder(std::optional<std::string_view> xdg_config_home,
                                                         std::optional<std::filesystem::path> home);

// Whether a new file can be created in the folder, found by creating and removing one: the
// only test that holds for access-control lists, read-only mounts and administrators alike.
bool folder_is_writable(const std::filesystem::path& folder);

// Whether `folder` is one of `roots` or lies inside one, compared the way Windows compares
// paths: letters in any case, "\\" and "/" alike, a trailing separator ignored. Empty roots
// never match. Windows uses it to tell an installed copy (under Program Files) from a
// portable one.
bool folder_is_inside_any(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& roots);

enum class SettingsPlacement {
    UserFolder,               // always the per-user folder (macOS)
    ProgramFolderIfWritable,  // the program folder; the per-user folder only if it cannot be written
    // The per-user folder, unless a "torvane.ini" already stands in the program folder and
    // that folder can be written (a portable copy). Nothing is ever created beside the
    // program, whoever runs it: root can write /usr/bin. (Linux)
    UserFolderUnlessPortable,
};

// This system's placement (one file per system: settings_placement_<os>.cpp).
SettingsPlacement settings_placement();
// Where the settings file lives, in a few lines for --help (each ends with a line feed).
std::string_view settings_placement_help();
// The environment variables this system's settings and lock folders depend on, one per
// line for --help ("  NAME  what it does\n").
std::string_view settings_environment_help();

// The settings file to use.
// UserFolderUnlessPortable: "torvane.ini" in app_dir when it exists there and app_dir can be
// written; otherwise the file in the user folder, created with its parents, into which an
// existing file of app_dir is copied once with its timestamps. A user folder that cannot
// be made is logged; the file of app_dir is then used if it exists, else the user folder's
// path (saves then fail and are logged). Without any user folder, the file of app_dir if
// it exists, else an empty path (logged; nothing is saved).
// The other placements: "torvane.ini" in app_dir when there is no user folder, or when
// the placement allows the program folder and it can be written (portable use). Otherwise
// the file in the user folder, which is created with its parents; a "torvane.ini" of the
// program folder is copied there once with its timestamps (a failed copy is ignored). A
// user folder that cannot be created is logged and the program folder's file is used.
std::filesystem::path choose_config_file(
    StatusLog& status, const std::filesystem::path& app_dir, const std::optional<std::filesystem::path>& user_folder,
    SettingsPlacement placement,
    const std::function<bool(const std::filesystem::path&)>& can_write = folder_is_writable);

// The file choose_config_file would choose, found without creating or copying anything
// (--help names it): the same rules, with a folder that does not exist yet taken as one
// that will be made.
std::filesystem::path expected_config_file(
    const std::filesystem::path& app_dir, const std::optional<std::filesystem::path>& user_folder,
    SettingsPlacement placement,
    const std::function<bool(const std::filesystem::path&)>& can_write = folder_is_writable);

}  // namespace torvane
