// SPDX-License-Identifier: MIT
#pragma once
// Starting the program when the user logs in: the XDG autostart entry on Linux, the
// per-user Run key on Windows, a LaunchAgent on macOS (one file per system:
// autostart_<os>.cpp). Each settings file has its own entry, so every program of a cockpit
// can start with the system. Off until the user turns it on. Window thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace torvane {

// What the system is to start: the program with "--settings FILE".
struct AutoStartCommand {
    std::filesystem::path program;
    std::filesystem::path settings_file;

    std::vector<std::string> arguments() const { return {"--settings", settings_file.string()}; }
};

class AutoStart {
public:
    virtual ~AutoStart() = default;
    // Whether the system starts this program with this settings file at log-in. Throws
    // IoError when that cannot be found out.
    virtual bool enabled() const = 0;
    // Adds or removes the entry. Throws IoError when the system's store cannot be written,
    // or cannot name the program or the settings file (a path with a control character that
    // the store has no way to write).
    virtual void set_enabled(bool on) = 0;
    // Where the entry lives, for the log line ("~/.config/autostart/torvane-....desktop").
    virtual std::string where() const = 0;
};

// This system's autostart for the command.
std::unique_ptr<AutoStart> make_autostart(AutoStartCommand command);

// A short stable name part for a settings file: 16 hexadecimal digits of a hash of its
// absolute path, so two settings files never share an autostart entry or an instance lock.
std::string settings_file_key(const std::filesystem::path& settings_file);

}  // namespace torvane
