// SPDX-License-Identifier: MIT
#include "core/platform/settings_location.hpp"

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>

#include "core/status_log.hpp"
#include "core/text.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {
// The same file name is used in the program folder and in the user folder.
constexpr const char* CONFIG_FILE_NAME = "torvane.ini";

// Contents and modification time; a half-made copy is removed so that it is not read as
// the user's settings.
void copy_with_timestamps(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // With copy_options::none an existing target is not overwritten. A file_exists failure leaves
    // it alone, and any other failure removes the partial copy.
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) {
        if (ec && ec != std::errc::file_exists) fs::remove(to, ec);
        return;
    }
    // Copying the time is best effort; its errors are ignored.
    const auto written = fs::last_write_time(from, ec);
    if (!ec) fs::last_write_time(to, written, ec);
}

// Linux: an installed program's folder is writable for root, and a ~/.local prefix for its
// user, so writability says nothing about intent; only a file put beside the program does.
fs::path choose_unless_portable(StatusLog& status, const fs::path& program_file,
                                const std::optional<fs::path>& user_folder,
                                const std::function<bool(const fs::path&)>& can_write) {
    std::error_code ec;
    const bool beside = fs::exists(program_file, ec);
    // A file beside the program in a writable folder counts as portable use and is used as is.
    if (beside && can_write(program_file.parent_path())) return program_file;
    if (!user_folder) {
        // With no user folder, a file beside the program is used even if its folder is read-only.
        // Otherwise an empty path is returned, meaning no file.
        if (beside) return program_file;
        status.log("[CONFIG] neither XDG_CONFIG_HOME nor HOME names a settings folder; settings are not saved");
        return {};
    }
    const fs::path user_file = *user_folder / CONFIG_FILE_NAME;
    fs::create_directories(*user_folder, ec);
    if (ec) {
        // If the folder cannot be created, the beside file is used if it exists; otherwise the
        // user file path is still returned.
        const fs::path used = beside ? program_file : user_file;
        status.log("[CONFIG] cannot create the settings folder '" + user_folder->string() + "': " + ec.message() +
                   "; using " + used.string());
        return used;
    }
    // The beside file is copied into the user folder only when no user file exists yet, so an
    // existing user file always wins.
    if (beside && !fs::exists(user_file, ec)) copy_with_timestamps(program_file, user_file);
    return user_file;
}
}  // namespace

// Example: a relative XDG_CONFIG_HOME "cfg" with HOME "/home/u" gives "/home/u/.config/torvane".
// With neither usable, the result is nullopt.
std::optional<fs::path> xdg_settings_folder(std::optional<std::string_view> xdg_config_home,
                                            std::optional<fs::path> home) {
    // A relative value is to be ignored, as the XDG base-directory rules say.
    if (xdg_config_home && fs::path(*xdg_config_home).is_absolute()) return fs::path(*xdg_config_home) / "torvane";
    if (home && !home->empty()) return *home / ".config" / "torvane";
    return std::nullopt;
}

bool folder_is_writable(const fs::path& folder) {
    // A random number plus a per-process counter make each probe name distinct, even across
    // threads.
    static std::atomic<unsigned> counter{0};
    const fs::path probe = folder / (".torvane-write-test." + text::hex_lower(std::random_device{}()) + "." +
                                     std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    // An existing file of that name is left untouched and reported as not writable.
    if (fs::exists(probe, ec)) return false;
    bool created = false;
    {
        std::ofstream out(probe, std::ios::binary);
        created = static_cast<bool>(out);
    }
    // Writability is judged by whether the probe file could be created; failure to remove it is
    // ignored.
    if (created) fs::remove(probe, ec);
    return created;
}

bool folder_is_inside_any(const fs::path& folder, const std::vector<fs::path>& roots) {
    // Windows path names are UTF-16 and compared without case; ASCII folding is enough for
    // the system's own folder names.
    auto normal = [](const fs::path& p) {
        // Backslashes become slashes, ASCII letters become lower case, and trailing slashes are
        // dropped except for a lone "/".
        std::u8string s = p.generic_u8string();
        for (char8_t& c : s) {
            if (c == u8'\\') c = u8'/';
            else if (c >= u8'A' && c <= u8'Z') c = static_cast<char8_t>(c - u8'A' + u8'a');
        }
        while (s.size() > 1 && s.back() == u8'/') s.pop_back();
        return s;
    };
    const std::u8string inner = normal(folder);
    for (const fs::path& root : roots) {
        const std::u8string outer = normal(root);
        // Without this skip, an empty root would match every path that begins with a slash.
        if (outer.empty()) continue;
        if (inner == outer) return true;
        // A prefix counts only when followed by a slash: root "c:/apps" contains "c:/apps/x" but
        // not "c:/appsx".
        if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            inner[outer.size()] == u8'/')
            return true;
    }
    return false;
}

fs::path choose_config_file(StatusLog& status, const fs::path& app_dir, const std::optional<fs::path>& user_folder,
                            SettingsPlacement placement, const std::function<bool(const fs::path&)>& can_write) {
    // This branch defers to choose_unless_portable.
    const fs::path program_file = app_dir / CONFIG_FILE_NAME;
    if (placement == SettingsPlacement::UserFolderUnlessPortable)
        return choose_unless_portable(status, program_file, user_folder, can_write);
    // For the other placements, no user folder means the program folder is used.
    if (!user_folder) return program_file;
    if (placement == SettingsPlacement::ProgramFolderIfWritable && can_write(app_dir)) return program_file;

    std::error_code ec;
    // Creating the user folder can fail; the program file is then used and the failure is logged.
    fs::create_directories(*user_folder, ec);
    if (ec) {
        status.log("[CONFIG] cannot create the settings folder '" + user_folder->string() + "': " + ec.message() +
                   "; using " + program_file.string());
        return program_file;
    }
    const fs::path user_file = *user_folder / CONFIG_FILE_NAME;
    // The program-folder file is copied over on first use, so settings carry across into the user
    // folder.
    if (!fs::exists(user_file, ec) && fs::exists(program_file, ec)) copy_with_timestamps(program_file, user_file);
    return user_file;
}

// Mirrors choose_config_file branch by branch, but creates no folder and copies no file.
fs::path expected_config_file(const fs::path& app_dir, const std::optional<fs::path>& user_folder,
                              SettingsPlacement placement, const std::function<bool(const fs::path&)>& can_write) {
    const fs::path program_file = app_dir / CONFIG_FILE_NAME;
    std::error_code ec;
    if (placement == SettingsPlacement::UserFolderUnlessPortable) {
        const bool beside = fs::exists(program_file, ec);
        if (beside && can_write(app_dir)) return program_file;
        if (!user_folder) return beside ? program_file : fs::path();
        return *user_folder / CONFIG_FILE_NAME;
    }
    if (!user_folder) return program_file;
    if (placement == SettingsPlacement::ProgramFolderIfWritable && can_write(app_dir)) return program_file;
    return *user_folder / CONFIG_FILE_NAME;
}

}  // namespace torvane
