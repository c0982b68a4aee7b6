// SPDX-License-Identifier: MIT
#include "font_builder.hpp"

#include "drawn_symbols.hpp"

namespace torvane::fontgen {

bool kept_empty(char32_t code) { return code == U' ' || code == U'_'; }

// Fills every record in RECORD_ORDER. Code 0 and the kept-empty codes keep the default bitmap.
// Symbols that always_drawn lists or that the font lacks are drawn and noted. Everything else is
// rasterised at this cell's size. A code with neither a glyph nor a drawing stops the build with
// RasterError.
GlyphTable build_glyph_table(const GlyphRasteriser& font, const CellMetrics& cell, BuildNotes* notes) {
    GlyphTable table{};
    for (std::size_t i = 0; i < GLYPH_RECORD_COUNT; ++i) {
        const char32_t code = RECORD_ORDER[i];
        table[i].code = code;
        if (code == 0 || kept_empty(code)) continue;
        if (always_drawn(code) || !font.has_glyph(code)) {
            auto drawn = draw_symbol(code, cell);
            if (!drawn) throw RasterError("no glyph and no drawing for U+" + std::to_string(static_cast<unsigned>(code)));
            table[i].bitmap = *drawn;
            if (notes) notes->drawn.push_back(code);
        } else {
            table[i].bitmap = font.render(code, cell);
        }
    }
    return table;
}

}  // namespace torvane::fontgen
