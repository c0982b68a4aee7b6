// SPDX-License-Identifier: MIT
#pragma once
// The INI line rules shared by the settings reader and the settings update.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::ini {

// A header is a line whose trimmed text starts with "[" and ends with "]".
bool is_header(std::string_view trimmed);
// Blank lines and lines whose first non-blank character is "#" or ";".
bool is_blank_or_comment(std::string_view trimmed);
// Position of the key/value separator: the first "=" or ":" of the line, or npos.
std::size_t separator_pos(std::string_view line);

// One line of a file: its text and whether a line end followed it.
struct Line {
    std::string text;
    bool has_end;
};
// Splits on CR LF, LF and lone CR alike. A text ending in a line end gives no empty
// last line; an empty text gives no lines.
std::vector<Line> split_lines(std::string_view text);

// A UTF-8 byte-order mark that some editors put at the start of a file.
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

}  // namespace torvane::ini
