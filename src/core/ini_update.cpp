// SPDX-License-Identifier: MIT
// The line-preserving update of one key: every other line of the user's file stays as it
// was; only line ends take the platform's convention.
#include "ini_text.hpp"
#include "core/text.hpp"
#include "core/settings.hpp"

namespace torvane {

std::string updated_ini_text(const std::optional<std::string>& old_text, std::string_view section,
                             std::string_view key, std::string_view value, std::string_view line_end) {
    if (!old_text) {
        // A new file names its key in lower case.
        return "[" + std::string(section) + "]" + std::string(line_end) + text::to_lower(key) + " = " +
               std::string(value) + std::string(line_end) + std::string(line_end);
    }

    std::string_view body = *old_text;
    const bool had_bom = body.starts_with(ini::UTF8_BOM);
    if (had_bom) body.remove_prefix(ini::UTF8_BOM.size());

    std::vector<ini::Line> lines = ini::split_lines(body);
    const std::string wanted_header = "[" + std::string(section) + "]";
    const std::string_view wanted_key = text::trim(key);
    const std::string new_line = std::string(key) + " = " + std::string(value);

    bool inside = false;
    bool section_found = false;
    bool key_found = false;
    std::size_t insert_at = 0;  // meaningful once section_found
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view trimmed = text::trim(lines[i].text);
        if (ini::is_header(trimmed)) {
            if (inside) insert_at = i;
            // Exactly as the reader matches it: a value saved under "[fmc]" would never be read back.
            inside = trimmed == wanted_header;
            if (inside) {
                section_found = true;
                insert_at = i + 1;
            }
            continue;
        }
        if (!inside) continue;
        insert_at = i + 1;
        if (ini::is_blank_or_comment(trimmed)) continue;
        // Lines written "key: value" are keys too, as the reader sees them.
        const std::size_t sep = ini::separator_pos(lines[i].text);
        if (sep == std::string::npos) continue;
        if (text::iequals(text::trim(std::string_view(lines[i].text).substr(0, sep)), wanted_key)) {
            lines[i].text = new_line;
            key_found = true;
            break;
        }
    }

    if (!section_found) {
        if (!lines.empty()) lines.back().has_end = true;
        lines.push_back({"", true});
        lines.push_back({wanted_header, true});
        lines.push_back({new_line, true});
    } else if (!key_found) {
        if (insert_at > 0) lines[insert_at - 1].has_end = true;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), ini::Line{new_line, true});
    }

    std::string out = had_bom ? std::string(ini::UTF8_BOM) : std::string();
    for (const ini::Line& line : lines) {
        out += line.text;
        if (line.has_end) out += line_end;
    }
    return out;
}

}  // namespace torvane
