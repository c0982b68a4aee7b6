// SPDX-License-Identifier: MIT
#pragma once
// CDU symbols the generator draws itself from simple shapes: characters the font lacks, and
// the few whose font shapes don't suit the panel (see always_drawn).
#include <optional>

#include "cell_metrics.hpp"
#include "glyph_set.hpp"

namespace torvane::fontgen {

// True for the symbols drawn even when the font has them.
bool always_drawn(char32_t code);

// The drawn glyph, or nothing when the generator has no drawing for `code`.
std::optional<GlyphBitmap> draw_symbol(char32_t code, const CellMetrics& cell);

}  // namespace torvane::fontgen
