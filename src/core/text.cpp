// SPDX-License-Identifier: MIT
#include "core/text.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace torvane::text {

namespace {
// These are only the six ASCII whitespace bytes. Bytes of multibyte UTF-8 characters are 0x80 or
// above, so they never count as blank.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    // Each byte is mapped on its own, so the result always has the same length as the input.
    std::transform(out.begin(), out.end(), out.begin(), ascii_upper<char>);
    return out;
}

std::string to_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower<char>);
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal with three iterators reads b for as many
    // bytes as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool icontains(std::string_view text, std::string_view needle) {
    // An empty needle matches at text.begin(). That is a hit for any non-empty text, but for an
    // empty text it equals text.end(), so the result is false.
    const auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
    return at != text.end();
}

// For "-9223372036854775808", limit is 2^63 and the magnitude reaches exactly 2^63, giving the
// most negative int64. For "99999999999999999999" the value is clamped to 2^63-1 and in_range is
// false. Text that is empty after trimming and the sign, or that holds any non-digit, yields
// nullopt.
std::optional<WholeNumber> read_whole_number(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2^63, the size of the most negative value.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    bool in_range = true;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // The condition magnitude > (limit - d) / 10 is the same test as magnitude * 10 + d >
        // limit, written so that it cannot wrap.
        if (!in_range || magnitude > (limit - d) / 10) {
            in_range = false;
            continue;  // every byte must still be a digit
        }
        magnitude = magnitude * 10 + d;
    }
    if (!in_range) magnitude = limit;
    // The negation is done in unsigned arithmetic, so a magnitude of 2^63 converts to the most
    // negative value without a signed overflow.
    const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return WholeNumber{value, in_range};
}

// An out-of-range number still yields its clamped value here, because the in_range flag is
// dropped.
std::optional<std::int64_t> parse_whole_number(std::string_view text) {
    const auto number = read_whole_number(text);
    if (!number) return std::nullopt;
    return number->value;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// max bounds the result: "ff" with max 0xFF gives 255, while "100" fails at the third digit
// because 16 > (255-0)/16. The digit > max check keeps max - digit from wrapping. A bare "0x"
// yields nullopt.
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

// Digits are produced least significant first and reversed at the end, and min_digits counts the
// sign. For example, 255 with negative and min_digits 4 gives "ff", padded to width 3, which
// becomes "-0ff". The do-while makes zero produce "0".
std::string hex_digits(std::uint64_t magnitude, bool negative, int min_digits, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    do {
        out.push_back(digits[magnitude % 16]);
        magnitude /= 16;
    } while (magnitude != 0);
    const int width = negative ? min_digits - 1 : min_digits;
    if (static_cast<int>(out.size()) < width) out.append(static_cast<std::size_t>(width) - out.size(), '0');
    if (negative) out.push_back('-');
    std::reverse(out.begin(), out.end());
    return out;
}

// The count is in characters, not bytes. "héllo" with max_chars 2 becomes "hé...". A text of
// exactly max_chars characters is returned whole, and max_chars 0 turns any non-empty text into
// "...".
std::string shorten(std::string_view text, std::size_t max_chars) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size(); ++chars) {
        if (chars == max_chars) return std::string(text.substr(0, i)) + "...";
        utf8_next(text, i);  // a byte that starts no well-formed character is one of its own
    }
    return std::string(text);
}

}  // namespace torvane::text
