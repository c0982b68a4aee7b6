// SPDX-License-Identifier: MIT
#pragma once
// Text helpers used throughout the program: trimming, ASCII case conversion, whole-number
// and hexadecimal parsing, hexadecimal formatting. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::text {

// Blanks are space, tab, CR, LF, form feed and vertical tab; other bytes are kept.
std::string_view trim(std::string_view text);

// Only the ASCII letters change; every other byte (UTF-8 included) is kept.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

// A whole number in decimal with an optional sign, blanks around ignored ("-12", " 7 ");
// nullopt for anything else. Values beyond the range of long long saturate, so that a
// caller's clamp still applies to an absurdly long number.
std::optional<long long> parse_whole_number(std::string_view text);

// Hexadecimal digits with an optional "0x" or "0X" prefix, blanks around ignored ("bb37",
// " 0XBB37 ", "00bb37"); nullopt for an empty text, a sign, inner blanks, any other
// character, or a value above max. Leading zeros do not count towards the size.
std::optional<std::uint64_t> parse_hex(std::string_view text, std::uint64_t max = UINT64_MAX);

// The value of one hexadecimal digit, or -1.
int hex_digit_value(char c);

// Hexadecimal without prefix, zero-padded to at least min_digits: hex_upper(0xFF, 4) is
// "00FF", hex_lower(0xBB37) is "bb37".
std::string hex_upper(std::uint64_t value, int min_digits = 1);
std::string hex_lower(std::uint64_t value, int min_digits = 1);

// At most max_chars characters of a text for quoting in a log line; a longer text is cut
// on a character boundary (UTF-8 aware; a stray byte counts as one) and ends in "...".
std::string shorten(std::string_view text, std::size_t max_chars = 80);

}  // namespace torvane::text
