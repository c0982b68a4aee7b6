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

namespace torvane {

// The path in use, chosen once at program start (configure_config_path).
extern SharedValue<std::filesystem::path> CONFIG_FILE;

// Folder of the running executable.
std::filesystem::path get_app_dir();
// Chooses CONFIG_FILE: "torvane.ini" in the program folder when it can be written, else in
// the per-user settings folder, copied there once from the program folder; on macOS always
// in ~/Library/Application Support/Torvane.
void configure_config_path();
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

struct SimulatorConfig {
    std::string host;
    int port;
    std::uint16_t vendor_id;
    std::uint16_t product_id;
};

// Reads CONFIG_FILE at the start of a run: returns the simulator address and the panel
// ids, sets the current device identity and the ATC key choice, the active CDU and the
// backlight step of RUNTIME_CONFIG. Bad values get a "[CONFIG]" line and the default.
SimulatorConfig load_config();

// The panel this process is configured for: its unsaved choice (UNSAVED_DEVICE_CHOICE) if
// there is one, else [FMC] PID of CONFIG_FILE as it is now. nullopt when neither names a
// product id (no key, a value parse_product_id refuses, a file that cannot be read). Lines
// a strict reader would reject elsewhere in the file do not hide the key. Logs nothing;
// any thread. The start of a run reads the key itself (load_config), with its log lines.
std::optional<std::uint16_t> read_configured_product_id();

// Sets one key in one section of CONFIG_FILE, keeping every other line as it was.
// Updates from several threads are serialised. Raises IoError when the file cannot be
// read or written.
void save_ini_value(std::string_view section, std::string_view key, std::string_view value);
void save_ini_value(std::string_view section, std::string_view key, long long value);

// The text transformation of save_ini_value on a file's contents (nullopt: no file).
std::string updated_ini_text(const std::optional<std::string>& old_text, std::string_view section,
                             std::string_view key, std::string_view value, std::string_view line_end);

// "ALTN" (trimmed, any case) is 1, anything else 0; and back: 1 is "ALTN", anything else "ATC".
int atc_key_value_to_altn(std::optional<std::string_view> value);
std::string atc_altn_to_ini_value(int atc_altn);

}  // namespace torvane
