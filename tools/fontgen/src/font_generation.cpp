// SPDX-License-Identifier: MIT
#include "font_generation.hpp"

#include "font_builder.hpp"

namespace torvane::fontgen {

// Builds the large table before the small one into the same notes, so `drawn` lists the large
// font's symbols first. A symbol drawn at both sizes appears twice.
GeneratedFont generate_font(const std::string& font_path) {
    const GlyphRasteriser font(font_path);
    BuildNotes notes;
    const GlyphTable large = build_glyph_table(font, LARGE_CELL, &notes);
    const GlyphTable small = build_glyph_table(font, SMALL_CELL, &notes);
    return GeneratedFont{payload_text(large, small), notes.drawn};
}

}  // namespace torvane::fontgen
