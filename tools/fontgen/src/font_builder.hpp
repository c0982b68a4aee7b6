// SPDX-License-Identifier: MIT
#pragma once
// Builds the large and the small glyph table in record order.
#include <string>
#include <vector>

#include "cell_metrics.hpp"
#include "glyph_rasteriser.hpp"
#include "glyph_set.hpp"

namespace torvane::fontgen {

// The panel shows the space and "_" as empty cells (underscores are drawn by the screen
// layout, not by the font).
bool kept_empty(char32_t code);

// Characters drawn by the generator rather than taken from the font, for the report.
struct BuildNotes {
    std::vector<char32_t> drawn;
};

GlyphTable build_glyph_table(const GlyphRasteriser& font, const CellMetrics& cell, BuildNotes* notes = nullptr);

}  // namespace torvane::fontgen
