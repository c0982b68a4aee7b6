// SPDX-License-Identifier: MIT
#pragma once
// UTF-8, the program's one text encoding: one rule for which byte sequences are well formed
// (no overlong forms, no surrogates, nothing above U+10FFFF), used by the display (a code
// point at a time), the simulator link (a received byte stream) and the log's cuts.
// Invalid input becomes U+FFFD, never an error. Pure functions, any thread; a Utf8Decoder
// has one owner.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';
inline constexpr std::string_view REPLACEMENT_CHARACTER_UTF8 = "\xEF\xBF\xBD";

// Decodes the code point that starts at text[pos] and advances pos past it. An invalid or
// cut sequence yields U+FFFD and consumes one byte, so decoding always moves on.
char32_t utf8_next(std::string_view text, std::size_t& pos);

// Writes the UTF-8 form of ch into out (room for 4 bytes) and returns its length. A code
// point without a UTF-8 form (a lone surrogate, or beyond U+10FFFF) is written as "?".
std::size_t utf8_encode(char32_t ch, std::uint8_t* out);

// Incremental decoding of a received byte stream: a character split between two receives
// comes out whole once its last byte arrives; every ill-formed sequence becomes one U+FFFD
// per maximal subpart (the usual "replace" practice).
class Utf8Decoder {
public:
    // Valid UTF-8 for the given bytes; an unfinished character at the end is kept back.
    std::string decode(std::string_view bytes);
    // Forgets a kept-back unfinished character (a new connection starts clean).
    void reset() { pending_.clear(); }
    std::size_t pending_size() const { return pending_.size(); }

private:
    std::string pending_;
};

}  // namespace torvane
