// SPDX-License-Identifier: MIT
#pragma once
// The glyph records every panel font carries, in the order the panel firmware indexes them.
#include <array>
#include <cstddef>
#include <cstdint>

namespace torvane::fontgen {

inline constexpr int GLYPH_WIDTH = 23;
inline constexpr int GLYPH_HEIGHT = 32;
inline constexpr int GLYPH_ROW_BYTES = 3;
inline constexpr std::size_t GLYPH_BITMAP_BYTES = GLYPH_HEIGHT * GLYPH_ROW_BYTES;  // 96
inline constexpr std::size_t GLYPH_RECORD_BYTES = 4 + GLYPH_BITMAP_BYTES;           // 100
inline constexpr std::size_t GLYPH_RECORD_COUNT = 116;
inline constexpr std::size_t GLYPH_TABLE_BYTES = GLYPH_RECORD_COUNT * GLYPH_RECORD_BYTES;  // 11,600

// Printable ASCII, then the CDU symbols, then six empty records with code 0.
inline constexpr std::size_t ASCII_RECORD_COUNT = 95;
inline constexpr std::array<char32_t, 15> CDU_SYMBOLS = {
    U'\u00B0',  // degree
    U'\u2610',  // entry box
    U'\u2190', U'\u2191', U'\u2192', U'\u2193',
    U'\u0394',  // delta
    U'\u2B21',  // white hexagon
    U'\u25C0', U'\u25B6',
    U'\u2588',  // full block
    U'\u25B2', U'\u25BC',
    U'\u25A0', U'\u25A1',
};
inline constexpr std::size_t DRAWN_RECORD_COUNT = ASCII_RECORD_COUNT + CDU_SYMBOLS.size();  // 110

constexpr std::array<char32_t, GLYPH_RECORD_COUNT> make_record_order() {
    std::array<char32_t, GLYPH_RECORD_COUNT> order{};
    for (std::size_t i = 0; i < ASCII_RECORD_COUNT; ++i) order[i] = static_cast<char32_t>(0x20 + i);
    for (std::size_t i = 0; i < CDU_SYMBOLS.size(); ++i) order[ASCII_RECORD_COUNT + i] = CDU_SYMBOLS[i];
    return order;  // the tail stays code 0
}
inline constexpr std::array<char32_t, GLYPH_RECORD_COUNT> RECORD_ORDER = make_record_order();

// One 23 x 32 one-bit glyph. Column 0 is the leftmost pixel.
struct GlyphBitmap {
    std::array<std::array<bool, GLYPH_WIDTH>, GLYPH_HEIGHT> pixels{};

    bool at(int row, int col) const {
        return row >= 0 && row < GLYPH_HEIGHT && col >= 0 && col < GLYPH_WIDTH && pixels[row][col];
    }
    void set(int row, int col, bool on = true) {
        if (row >= 0 && row < GLYPH_HEIGHT && col >= 0 && col < GLYPH_WIDTH) pixels[row][col] = on;
    }
    bool empty() const {
        for (const auto& r : pixels)
            for (bool p : r)
                if (p) return false;
        return true;
    }
};

struct Glyph {
    char32_t code = 0;
    GlyphBitmap bitmap;
};

using GlyphTable = std::array<Glyph, GLYPH_RECORD_COUNT>;

}  // namespace torvane::fontgen
