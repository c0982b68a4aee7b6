// SPDX-License-Identifier: MIT
#include "utf8.hpp"

namespace torvane {

char32_t utf8_next(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // pos must be below text.size(): the lead byte is read without a bounds check.
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte's high bits give the length and its low bits the first payload bits: 0xC3
    // matches 110xxxxx, so len is 2 and cp starts at 0x03.
    if ((lead & 0xE0) == 0xC0) {
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    // A sequence cut off by the end of the text yields one U+FFFD per remaining byte, since each
    // continuation byte then fails every lead test.
    if (pos + len > text.size()) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const std::uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return REPLACEMENT_CHARACTER;
        }
        // Each continuation adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below 0x80, so it becomes U+FFFD.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    pos += len;
    return cp;
}

std::size_t utf8_encode(char32_t ch, std::uint8_t* out) {
    if (ch < 0x80) {
        out[0] = static_cast<std::uint8_t>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (ch >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
        return 2;
    }
    // Surrogates and values past U+10FFFF are tested only here, since every code point below 0x800
    // has a valid form.
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) {
        out[0] = '?';
        return 1;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (ch >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
        return 3;
    }
    // Four bytes for U+10000 to U+10FFFF: U+1F600 becomes F0 9F 98 80.
    out[0] = static_cast<std::uint8_t>(0xF0 | (ch >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
    return 4;
}

}  // namespace torvane
