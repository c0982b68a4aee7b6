// SPDX-License-Identifier: MIT
#pragma once
// The settings file "torvane.ini": where it lives, how it is read, and the
// line-preserving update of one key.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_value.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

struct SessionState;
class SettingsStore;

// Folder of the running executable.
std::filesystem::path get_app_dir();
// Chooses the session's settings file: "torvane.ini" in the program folder when it can be written,
// else in the per-user settings folder, copied there once from the program folder; on
// macOS always in ~/Library/Application Support/Torvane.
void configure_config_path(SessionState& session);
// The file configure_config_path would choose, found without creating or copying anything.
std::filesystem::path expected_config_path();

// One parsed INI document. Section names match exactly; key names regardless of case.
class IniDocument {
public:
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    bool has_section(std::string_view section) const;
    // Used by the parser: the first value of a key in a section wins.
    void put_if_absent(std::string_view section, std::string_view key, std::string value);
    // Used by the parser: a section that exists even without keys.
    void add_section(std::string_view section);

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;  // keys lower-cased
};

struct IniParseResult {
    IniDocument document;
    // One text per line that a strict reader would reject, naming the line
    // ("line 7: duplicate key 'PID' in [FMC]"); the rest of the file is still read.
    std::vector<std::string> problems;
};

IniParseResult parse_ini(std::string_view text);

// Reads and parses a file. A missing file is an empty document without problems;
// a file that cannot be read raises IoError.
IniParseResult read_ini_file(const std::filesystem::path& path);

// A session's settings file: its path, chosen once at program start
// (configure_config_path), and the single-key updates the settings model saves with.
// Threads: any. Every read-modify-write of the file (and the settings' one read at start)
// holds file_lock_, so that two threads saving different keys at once cannot lose either
// value; file_ is a value of its own, read and replaced whole.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file = "torvane.ini") : file_(std::move(file)) {}
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The path in use; empty: settings are not saved.
    std::filesystem::path file() const { return file_.load(); }
    void set_file(std::filesystem::path file) { file_.store(std::move(file)); }

    // Sets one key in one section of the file, keeping every other line as it was.
    // Raises IoError when the file cannot be read or written.
    void save(std::string_view section, std::string_view key, std::string_view value) EXCLUDES(file_lock_);
    void save(std::string_view section, std::string_view key, long long value) EXCLUDES(file_lock_);
    // Reads and parses the file under the lock the saves hold (see read_ini_file).
    IniParseResult read() EXCLUDES(file_lock_);

private:
    SharedValue<std::filesystem::path> file_;
    Mutex file_lock_;  // held across each read-modify-write of the file, and the read at start
};

struct SimulatorConfig {
    std::string host;
    int port;
    std::uint16_t vendor_id;
    std::uint16_t product_id;
};

// What a run starts with, from the session's settings (loaded once, when the program
// started, and changed since only through the settings model): returns the simulator address
// and the panel ids, sets the session's device identity and the ATC key choice, the active
// CDU and the backlight step of its runtime configuration, and logs them at debug level.
SimulatorConfig load_config(SessionState& session);

// The text transformation of SettingsStore::save on a file's contents (nullopt: no file).
std::string updated_ini_text(const std::optional<std::string>& old_text, std::string_view section,
                             std::string_view key, std::string_view value, std::string_view line_end);

// "ALTN" (trimmed, any case) is 1, anything else 0; and back: 1 is "ALTN", anything else "ATC".
int atc_key_value_to_altn(std::optional<std::string_view> value);
std::string atc_altn_to_ini_value(int atc_altn);

}  // namespace torvane
