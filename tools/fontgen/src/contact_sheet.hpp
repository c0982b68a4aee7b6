// SPDX-License-Identifier: MIT
#pragma once
// A picture of both decoded glyph tables, for checking the font by eye.
#include "glyph_set.hpp"
#include "png_writer.hpp"

namespace torvane::fontgen {

// Both tables as grids of 16 records a row, each cell labelled with its code point in
// hexadecimal, the capital's top and bottom rows marked, and sample CDU lines set in
// the two fonts side by side.
RgbImage render_contact_sheet(const GlyphTable& large, const GlyphTable& small);

}  // namespace torvane::fontgen
