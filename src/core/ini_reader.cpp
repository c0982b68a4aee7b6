// SPDX-License-Identifier: MIT
// Reading the settings file: a forgiving INI reader that reports, line by line, what a
// strict reader would have refused, and keeps everything it could read.
#include <set>

#include "ini_file_io.hpp"
#include "ini_text.hpp"
#include "core/text.hpp"
#include "core/settings.hpp"

namespace torvane {

// The section name must match exactly, case included, but the key is trimmed and lower-cased
// first, matching how put_if_absent stores it, so "Port " and "port" find the same entry.
std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(std::string(section));
    if (s == sections_.end()) return std::nullopt;
    const auto k = s->second.find(text::to_lower(text::trim(key)));
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

// True even for a section that holds no keys, because add_section records every header the reader
// meets.
bool IniDocument::has_section(std::string_view section) const { return sections_.contains(std::string(section)); }

// try_emplace keeps an existing value, so the first value stored for a key wins; operator[]
// creates the section if it is not there yet.
void IniDocument::put_if_absent(std::string_view section, std::string_view key, std::string value) {
    sections_[std::string(section)].try_emplace(text::to_lower(text::trim(key)), std::move(value));
}

// Records the section with no keys; a repeated call leaves the keys already under it untouched.
void IniDocument::add_section(std::string_view section) { sections_.try_emplace(std::string(section)); }

namespace {
// A problem line quotes at most this much of what it names: a broken line of thousands of
// characters would otherwise be echoed whole at every run.
std::string quote(std::string_view part) { return "'" + text::shorten(part, 80) + "'"; }
}  // namespace

// Only one leading UTF-8 byte-order mark is removed, before any line is counted, so it never
// becomes part of the first line's text.
IniParseResult parse_ini(std::string_view contents) {
    if (contents.starts_with(ini::UTF8_BOM)) contents.remove_prefix(ini::UTF8_BOM.size());

    IniParseResult result;
    std::optional<std::string> section;  // none before the first header
    std::set<std::string> headers_seen;
    int number = 0;
    for (const ini::Line& line : ini::split_lines(contents)) {
        ++number;
        const std::string at = "line " + std::to_string(number) + ": ";
        const std::string_view trimmed = text::trim(line.text);
        if (ini::is_blank_or_comment(trimmed)) continue;

        if (ini::is_header(trimmed)) {
            // The name is whatever lies between the brackets, inner spaces kept: "[ fmc ]" names "
            // fmc ", not "fmc".
            section = std::string(trimmed.substr(1, trimmed.size() - 2));
            // A repeated header is reported but still becomes the current section; its keys join
            // the first one's, and any key already read there is caught below as a duplicate.
            if (!headers_seen.insert(*section).second)
                result.problems.push_back(at + "section [" + text::shorten(*section, 80) +
                                          "] appears again; its keys are read with the first one");
            result.document.add_section(*section);
            continue;
        }

        // The first "=" or ":" splits the line, so the value may hold more of either: "a=b:c"
        // gives key "a" and value "b:c".
        const std::size_t sep = ini::separator_pos(line.text);
        if (sep == std::string::npos) {
            result.problems.push_back(at + quote(trimmed) + " is not a section header, a key or a comment; ignored");
            continue;
        }
        const std::string key(text::trim(std::string_view(line.text).substr(0, sep)));
        const std::string value(text::trim(std::string_view(line.text).substr(sep + 1)));
        // A line such as "= 5" has a separator but nothing before it.
        if (key.empty()) {
            result.problems.push_back(at + quote(trimmed) + " has no key name; ignored");
            continue;
        }
        if (!section) {
            result.problems.push_back(at + "key " + quote(key) + " stands before any section header; ignored");
            continue;
        }
        // get trims and lower-cases the key, so "Port" after "port" counts as a duplicate, and the
        // first value is kept.
        if (result.document.get(*section, key)) {
            result.problems.push_back(at + "duplicate key " + quote(key) + " in [" + text::shorten(*section, 80) +
                                      "]; using the first value");
            continue;
        }
        result.document.put_if_absent(*section, key, value);
    }
    return result;
}

// No file gives an empty result with no problems; an IoError from read_text_file reaches the
// caller.
IniParseResult read_ini_file(const std::filesystem::path& path) {
    const std::optional<std::string> contents = ini::read_text_file(path);
    if (!contents) return {};
    return parse_ini(*contents);
}

}  // namespace torvane
