// SPDX-License-Identifier: MIT
#include "sim/psx_text.hpp"

#include <charconv>

#include "core/text.hpp"

namespace torvane {

std::optional<std::int64_t> parse_psx_int(std::string_view text) {
    text = text::trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t max_positive = static_cast<std::uint64_t>(INT64_MAX);
    if (!negative && magnitude > max_positive) return std::nullopt;
    if (negative && magnitude > max_positive + 1) return std::nullopt;
    if (negative) return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> parse_line_value(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return parse_psx_int(line.substr(eq + 1));
}

std::string hex_upper(std::int64_t value, int min_digits) {
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Like a zero-padded field whose width counts the sign.
    return negative ? "-" + text::hex_upper(magnitude, min_digits - 1) : text::hex_upper(magnitude, min_digits);
}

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

std::string ascii_only(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
    return out;
}

}  // namespace torvane
