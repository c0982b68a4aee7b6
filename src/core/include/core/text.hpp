// SPDX-License-Identifier: MIT
#pragma once
// Text helpers used throughout the program: trimming, ASCII case conversion, whole-number
// and hexadecimal parsing, hexadecimal formatting. Pure functions, any thread.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::text {

// Blanks are space, tab, CR, LF, form feed and vertical tab; other bytes are kept.
std::string_view trim(std::string_view text);

// ASCII case: only the letters A-Z and a-z change; every other byte (UTF-8 included) or
// code point is kept, whatever the C locale says.
template <class Char>
constexpr Char ascii_upper(Char c) {
    return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}
template <class Char>
constexpr Char ascii_lower(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
// Whether needle occurs in text, ASCII letters compared without case.
bool icontains(std::string_view text, std::string_view needle);

// A whole number in decimal with an optional sign, blanks around ignored ("-12", " 7 ");
// nullopt for anything else. A number beyond the 64-bit range is still a number: its value
// is the bound it passed and in_range is false, so each caller says what such a number
// means (the settings clamp it, the simulator's lines are refused).
struct WholeNumber {
    std::int64_t value;
    bool in_range;
};
std::optional<WholeNumber> read_whole_number(std::string_view text);

// read_whole_number's value: beyond the range, the bound, so that a caller's clamp still
// applies to an absurdly long number.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// Hexadecimal digits with an optional "0x" or "0X" prefix, blanks around ignored ("bb37",
// " 0XBB37 ", "00bb37"); nullopt for an empty text, a sign, inner blanks, any other
// character, or a value above max. Leading zeros do not count towards the size.
std::optional<std::uint64_t> parse_hex(std::string_view text, std::uint64_t max = UINT64_MAX);

// The value of one hexadecimal digit, or -1.
int hex_digit_value(char c);

// Hexadecimal without prefix, zero-padded to at least min_digits, never cut; a negative
// value keeps its sign, which counts towards the width like in a zero-padded field:
// hex_upper(0xFF, 4) is "00FF", hex_upper(-1, 4) is "-001", hex_lower(0xBB37) is "bb37".
std::string hex_digits(std::uint64_t magnitude, bool negative, int min_digits, bool upper);

template <std::integral T>
std::string hex_upper(T value, int min_digits = 1) {
    const bool negative = value < 0;
    const auto magnitude = static_cast<std::uint64_t>(value);
    return hex_digits(negative ? 0 - magnitude : magnitude, negative, min_digits, true);
}
template <std::integral T>
std::string hex_lower(T value, int min_digits = 1) {
    const bool negative = value < 0;
    const auto magnitude = static_cast<std::uint64_t>(value);
    return hex_digits(negative ? 0 - magnitude : magnitude, negative, min_digits, false);
}

// At most max_chars characters of a text for quoting in a log line; a longer text is cut
// on a character boundary (as utf8_next reads them: a byte that starts no well-formed
// character counts as one) and ends in "...".
std::string shorten(std::string_view text, std::size_t max_chars = 80);

}  // namespace torvane::text
