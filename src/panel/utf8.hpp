// SPDX-License-Identifier: MIT
#pragma once
// Just enough UTF-8 for the display: text arrives as UTF-8 and the panel takes each
// character as its UTF-8 bytes. Invalid input decodes to U+FFFD, never an error.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvane {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// Decodes the code point that starts at text[pos] and advances pos past it. An invalid or
// cut sequence (stray continuation byte, overlong form, surrogate, beyond U+10FFFF) yields
// U+FFFD and consumes one byte, so decoding always moves on.
char32_t utf8_next(std::string_view text, std::size_t& pos);

// Writes the UTF-8 form of ch into out (room for 4 bytes) and returns its length. A code
// point without a UTF-8 form (a lone surrogate, or beyond U+10FFFF) is written as "?".
std::size_t utf8_encode(char32_t ch, std::uint8_t* out);

}  // namespace torvane
