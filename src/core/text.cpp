// SPDX-License-Identifier: MIT
#include "core/text.hpp"

#include <algorithm>
#include <limits>

namespace torvane::text {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string hex_digits(std::uint64_t value, int min_digits, const char* digits) {
    std::string out;
    do {
        out.push_back(digits[value % 16]);
        value /= 16;
    } while (value != 0);
    if (static_cast<int>(out.size()) < min_digits) out.append(static_cast<std::size_t>(min_digits) - out.size(), '0');
    std::reverse(out.begin(), out.end());
    return out;
}
}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper_ascii);
    return out;
}

std::string to_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower_ascii);
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

std::optional<long long> parse_whole_number(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr long long limit = std::numeric_limits<long long>::max();
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int d = c - '0';
        value = value <= (limit - d) / 10 ? value * 10 + d : limit;
    }
    return negative ? -value : value;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint64_t> parse_hex(std::string_view text, std::uint64_t max) {
    text = trim(text);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = hex_digit_value(c);
        if (d < 0) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(d);
        if (digit > max || value > (max - digit) / 16) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

std::string hex_upper(std::uint64_t value, int min_digits) { return hex_digits(value, min_digits, "0123456789ABCDEF"); }
std::string hex_lower(std::uint64_t value, int min_digits) { return hex_digits(value, min_digits, "0123456789abcdef"); }

std::string shorten(std::string_view text, std::size_t max_chars) {
    auto is_continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size(); ++chars) {
        if (chars == max_chars) return std::string(text.substr(0, i)) + "...";
        const auto lead = static_cast<unsigned char>(text[i++]);
        // The continuation bytes a lead byte announces belong to its character; any
        // other byte, valid or not, is a character of its own.
        const std::size_t more = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        for (std::size_t k = 0; k < more && i < text.size() && is_continuation(static_cast<unsigned char>(text[i])); ++k)
            ++i;
    }
    return std::string(text);
}

}  // namespace torvane::text
