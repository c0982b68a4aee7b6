// SPDX-License-Identifier: MIT
#pragma once
// Renders DejaVu Sans Mono glyphs into one-bit 23 x 32 cells with FreeType.
// Used by the generator's single thread only.
#include <memory>
#include <stdexcept>
#include <string>

#include "cell_metrics.hpp"
#include "glyph_set.hpp"

namespace torvane::fontgen {

struct RasterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class GlyphRasteriser {
public:
    explicit GlyphRasteriser(const std::string& font_path);  // throws RasterError
    ~GlyphRasteriser();
    GlyphRasteriser(const GlyphRasteriser&) = delete;
    GlyphRasteriser& operator=(const GlyphRasteriser&) = delete;

    bool has_glyph(char32_t code) const;

    // The glyph on the cell's baseline, centred on its ink. Parts below the baseline are
    // squeezed into the rows under it, parts above row 0 into the rows above it, so that
    // nothing is cut off. Throws RasterError when FreeType fails or the font lacks the glyph.
    GlyphBitmap render(char32_t code, const CellMetrics& cell) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace torvane::fontgen
