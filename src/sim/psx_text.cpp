// SPDX-License-Identifier: MIT
#include "sim/psx_text.hpp"

#include <cstdio>

#include "core/text.hpp"

namespace torvane {

std::optional<std::int64_t> parse_psx_int(std::string_view text) {
    // A number the protocol cannot carry is not clamped into one it can.
    const auto number = text::read_whole_number(text);
    if (!number || !number->in_range) return std::nullopt;
    return number->value;
}

// The value is the text after the first '=' only, so "name=12" gives 12; a line without '=' gives
// nullopt, as does a non-number after it.
std::optional<std::int64_t> parse_line_value(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return parse_psx_int(line.substr(eq + 1));
}

// Escapes newline, carriage return, tab, backslash and the quote by name, and writes any other
// byte below 0x20 or from 0x7F up as lowercase \xNN.
std::string byte_literal(std::string_view bytes) {
    std::string out = "b'";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    // Holds the four characters of \xNN plus the terminating null.
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out.push_back(ch);
                }
        }
    }
    out += "'";
    return out;
}

// Drops each byte from 0x80 up rather than replacing it, so every byte of a multi-byte UTF-8
// character disappears.
std::string ascii_only(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
    return out;
}

}  // namespace torvane
