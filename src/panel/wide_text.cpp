// SPDX-License-Identifier: MIT
#include "wide_text.hpp"

#include <cstdint>

#include "core/utf8.hpp"

namespace torvane {

std::string wide_to_utf8(const wchar_t* text) {
    std::string out;
    if (text == nullptr) return out;
    for (const wchar_t* p = text; *p != 0; ++p) {
        char32_t cp = static_cast<char32_t>(*p);
        if constexpr (sizeof(wchar_t) == 2) {
            // The mask removes any sign extension of a 16-bit wchar_t before the surrogate tests.
            cp &= 0xFFFF;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // Reading p[1] stays in bounds: a high surrogate is nonzero, so at worst p[1] is
                // the terminator, and 0 fails the low-surrogate test.
                const char32_t next = static_cast<char32_t>(p[1]) & 0xFFFF;
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; ++p skips
                    // the low half.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
                    ++p;
                } else {
                    cp = REPLACEMENT_CHARACTER;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = REPLACEMENT_CHARACTER;
            }
        }
        // For a 32-bit wchar_t this is the only check: surrogates and values past U+10FFFF become
        // U+FFFD before encoding.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = REPLACEMENT_CHARACTER;
        std::uint8_t buf[4];
        const std::size_t n = utf8_encode(cp, buf);
        out.append(reinterpret_cast<const char*>(buf), n);
    }
    return out;
}

}  // namespace torvane
