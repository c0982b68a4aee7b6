// SPDX-License-Identifier: MIT
#include "ini_text.hpp"

namespace torvane::ini {

// At least two characters, so a lone "[" is not a header, while "[]" is one, with an empty name.
bool is_header(std::string_view trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

bool is_blank_or_comment(std::string_view trimmed) {
    return trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';';
}

// Searches the untrimmed line, so the position indexes the line's own text.
std::size_t separator_pos(std::string_view line) { return line.find_first_of("=:"); }

// "a\r\nb\rc" gives "a" and "b" with line ends and "c" without one; "a\n" gives only "a".
std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(text.substr(start)), false});
            break;
        }
        lines.push_back({std::string(text.substr(start, end - start)), true});
        start = end + 1;
        // A CR directly followed by LF is one line end, not two, so CR LF files produce no empty
        // lines in between.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

}  // namespace torvane::ini
