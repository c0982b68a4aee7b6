// SPDX-License-Identifier: MIT
// The settings file: the settings store's save (or its update of the text) on any file,
// then the reader on the result.
//
// Properties: the save changes the key's line or adds one line (with a header and an empty
// line before it when the section is missing) and leaves every other line byte for byte;
// reading the result gives the saved value; every other key reads as before.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/settings.hpp"
#include "fuzz_check.hpp"
#include "scratch_folder.hpp"

namespace {

using torvane::fuzz::check;
using torvane::fuzz::shown;

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// A UTF-16 or UTF-32 file, or one holding NUL bytes, is not a settings file: a save refuses it.
bool not_settings_text(std::string_view text) {
    using namespace std::string_view_literals;
    return text.find('\0') != std::string_view::npos || text.starts_with("\xFF\xFE"sv) ||
           text.starts_with("\xFE\xFF"sv);
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Line texts; CR LF, LF and a lone CR each end a line.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
            open = true;
        }
    }
    if (open) lines.push_back(std::move(current));
    return lines;
}

bool is_header(std::string_view t) { return t.size() >= 2 && t.front() == '[' && t.back() == ']'; }

// The key name of a key line, or "" for any other line.
std::string_view key_of(std::string_view line) {
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == '#' || t.front() == ';' || is_header(t)) return {};
    const std::size_t sep = line.find_first_of("=:");
    return sep == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, sep));
}

// Every (section, key) that the file names, as text; the reader decides what they hold.
std::set<std::pair<std::string, std::string>> named_keys(const std::vector<std::string>& lines) {
    std::set<std::pair<std::string, std::string>> keys;
    std::string section;
    for (const std::string& line : lines) {
        const std::string_view t = trimmed(line);
        if (is_header(t)) {
            section = std::string(t.substr(1, t.size() - 2));
        } else if (const std::string_view key = key_of(line); !key.empty()) {
            keys.emplace(section, std::string(key));
        }
    }
    return keys;
}

std::string word(FuzzedDataProvider& in, std::string_view alphabet, std::size_t max) {
    std::string w;
    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, max);
    for (std::size_t i = 0; i < n; ++i)
        w.push_back(alphabet[in.ConsumeIntegralInRange<std::size_t>(0, alphabet.size() - 1)]);
    return w;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::filesystem::path settings_path;

// The settings file as the program's session keeps it.
torvane::SettingsStore& settings() {
    static torvane::SettingsStore store;
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto dir = torvane::fuzz::scratch_folder("ini");
    settings_path = dir / "torvane.ini";
    settings().set_file(settings_path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Names and values as the program writes them: plain names; values of one line
    // without blanks at their ends (the reader trims those).
    static constexpr std::string_view SECTIONS[] = {"FMC", "PSX", "GUI"};
    const std::string section =
        in.ConsumeBool() ? std::string(SECTIONS[in.ConsumeIntegralInRange(0, 2)]) : word(in, "FMCPSXGUIfmc_1", 4);
    const std::string key = word(in, "ABCDIPabcdip_X", 6);
    std::string value = word(in, "0123456789 ABCxyz=:;#[]-", 8);
    value = std::string(trimmed(value));
    const bool no_file = in.ConsumeIntegralInRange(0, 15) == 0;
    // Most inputs take the update of the text alone, which is many times faster; some go
    // through the file, with the settings store's save and the reader as the program calls them.
    const bool through_file = no_file || in.ConsumeIntegralInRange(0, 7) == 0;
    const std::string old_text = in.ConsumeRemainingBytesAsString();

    if (!no_file && not_settings_text(old_text)) {
        // Refused with an I/O error, and the user's bytes stay as they were.
        std::filesystem::remove(settings_path);
        std::ofstream(settings_path, std::ios::binary) << old_text;
        bool refused = false;
        try {
            settings().save(section, key, value);
        } catch (const torvane::IoError&) {
            refused = true;
        }
        check(refused, [&] { return "a file that is not UTF-8 text was saved into: '" + shown(old_text) + "'"; });
        check(read_file(settings_path) == old_text, "a refused save changed the file");
        return 0;
    }

    std::string new_text;
    if (through_file) {
        std::filesystem::remove(settings_path);
        if (!no_file) std::ofstream(settings_path, std::ios::binary) << old_text;
        settings().save(section, key, value);
        new_text = read_file(settings_path);
    } else {
        new_text = torvane::updated_ini_text(old_text, section, key, value, "\n");
    }

    const std::string line = key + " = " + value;
    if (no_file) {
        std::string lower = key;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        check(lines_of(new_text) == std::vector<std::string>{"[" + section + "]", lower + " = " + value, ""},
              [&] { return "new file is '" + shown(new_text) + "'"; });
    } else {
        std::string_view old_body = old_text, new_body = new_text;
        const bool bom = old_body.starts_with(BOM);
        if (bom) old_body.remove_prefix(BOM.size());
        check(new_body.starts_with(BOM) == bom, "byte-order mark not kept as it was");
        if (bom) new_body.remove_prefix(BOM.size());
        const std::vector<std::string> before = lines_of(old_body);
        const std::vector<std::string> after = lines_of(new_body);

        std::size_t first_diff = 0;
        while (first_diff < before.size() && first_diff < after.size() && before[first_diff] == after[first_diff])
            ++first_diff;
        const auto what = [&] { return " (old '" + shown(old_text) + "', new '" + shown(new_text) + "')"; };
        if (after.size() == before.size()) {
            // The key's line replaced, or already as the save writes it.
            if (first_diff < before.size()) {
                check(after[first_diff] == line && same_ignoring_case(key_of(before[first_diff]), key), [&] {
                    return "line " + std::to_string(first_diff) + " changed to '" + shown(after[first_diff]) + "'" +
                           what();
                });
                check(std::equal(before.begin() + static_cast<std::ptrdiff_t>(first_diff) + 1, before.end(),
                                 after.begin() + static_cast<std::ptrdiff_t>(first_diff) + 1),
                      [&] { return "more than one line changed" + what(); });
            }
        } else if (after.size() == before.size() + 1) {
            check(after[first_diff] == line, [&] { return "inserted '" + shown(after[first_diff]) + "'" + what(); });
            check(std::equal(before.begin() + static_cast<std::ptrdiff_t>(first_diff), before.end(),
                             after.begin() + static_cast<std::ptrdiff_t>(first_diff) + 1),
                  [&] { return "lines after the inserted key changed" + what(); });
        } else {
            check(after.size() == before.size() + 3 && first_diff == before.size() && after[first_diff].empty() &&
                      after[first_diff + 1] == "[" + section + "]" && after[first_diff + 2] == line,
                  [&] { return "unexpected change" + what(); });
        }

        const torvane::IniDocument old_doc = torvane::parse_ini(old_text).document;
        const torvane::IniDocument new_doc = torvane::parse_ini(new_text).document;
        for (const auto& named : named_keys(before)) {
            const std::string& s = named.first;
            const std::string& k = named.second;
            if (s == section && same_ignoring_case(k, key)) continue;
            check(old_doc.get(s, k) == new_doc.get(s, k),
                  [&] { return "[" + s + "] " + k + " reads differently" + what(); });
        }
    }
    const std::optional<std::string> read_back =
        (through_file ? torvane::read_ini_file(settings_path) : torvane::parse_ini(new_text))
            .document.get(section, key);
    check(read_back == value,
          [&] { return "read back '" + shown(read_back.value_or("(none)")) + "', saved '" + value + "'"; });
    return 0;
}
