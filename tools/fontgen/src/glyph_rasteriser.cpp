// SPDX-License-Identifier: MIT
#include "glyph_rasteriser.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <vector>

namespace torvane::fontgen {

// Holds the FreeType library handle and the face opened from it. The destructor releases the face
// before the library.
struct GlyphRasteriser::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

namespace {

std::string ft_message(const char* what, FT_Error err) {
    return std::string(what) + " (FreeType error " + std::to_string(err) + ")";
}

// Rows below and above the baseline that one cell offers.
struct VerticalRoom {
    FT_Pos below;  // 26.6
    FT_Pos above;  // 26.6
};

// Squeezes the outline's parts below the baseline (and above the cell's top) linearly so
// that they fit; the rows between stay untouched, so descenders shrink but the letters'
// bodies keep their height and weight.
void fit_outline(FT_Outline& outline, VerticalRoom room) {
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // Scale factors per side. A descender reaching -448 (7 rows in 26.6) with 192 of room (3 rows)
    // gets 192/448, about 0.43. A side that already fits keeps 1.0.
    const double below = box.yMin < -room.below ? static_cast<double>(room.below) / static_cast<double>(-box.yMin) : 1.0;
    const double above = box.yMax > room.above ? static_cast<double>(room.above) / static_cast<double>(box.yMax) : 1.0;
    if (below == 1.0 && above == 1.0) return;
    for (int i = 0; i < outline.n_points; ++i) {
        FT_Pos& y = outline.points[i].y;
        // Scaling is about y = 0, so baseline points stay put. Only an overflowing side is scaled,
        // and then all of its points by one factor.
        if (y < 0) y = static_cast<FT_Pos>(static_cast<double>(y) * below);
        else if (y > 0) y = static_cast<FT_Pos>(static_cast<double>(y) * above);
    }
}

}  // namespace

GlyphRasteriser::GlyphRasteriser(const std::string& font_path) : impl_(std::make_unique<Impl>()) {
    // Each failure path releases what was already created, since the destructor does not run when
    // the constructor throws.
    if (FT_Error err = FT_Init_FreeType(&impl_->library)) throw RasterError(ft_message("cannot start FreeType", err));
    if (FT_Error err = FT_New_Face(impl_->library, font_path.c_str(), 0, &impl_->face)) {
        FT_Done_FreeType(impl_->library);
        throw RasterError(ft_message(("cannot open font " + font_path).c_str(), err));
    }
}

GlyphRasteriser::~GlyphRasteriser() {
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->library);
}

// Index 0 is FreeType's missing-glyph index, so a nonzero index means the face maps this code.
bool GlyphRasteriser::has_glyph(char32_t code) const { return FT_Get_Char_Index(impl_->face, code) != 0; }

GlyphBitmap GlyphRasteriser::render(char32_t code, const CellMetrics& cell) const {
    FT_Face face = impl_->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) throw RasterError("font has no glyph for U+" + std::to_string(static_cast<unsigned>(code)));
    // Set on every render because one face serves both cell sizes. At 72 dpi the 26.6 value equals
    // pixels, so 36 * 64 asks for a 36-pixel em.
    if (FT_Error err = FT_Set_Char_Size(face, 0, cell.char_size_26_6, 72, 72))
        throw RasterError(ft_message("cannot set the character size", err));
    // FT_LOAD_NO_BITMAP makes FreeType load the outline rather than an embedded bitmap, and
    // fit_outline needs the outline.
    if (FT_Error err = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO))
        throw RasterError(ft_message("cannot load a glyph", err));
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) throw RasterError("glyph is not an outline");

    // With baseline row 28 in a 32-row cell, 3 rows lie below the baseline and 29 rows, counting
    // the baseline row, lie at or above it. Both are converted to 26.6 units.
    const int rows_below = GLYPH_HEIGHT - 1 - cell.baseline_row;
    const int rows_above = cell.baseline_row + 1;
    fit_outline(slot->outline, VerticalRoom{rows_below * 64, rows_above * 64});
    if (FT_Error err = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) throw RasterError(ft_message("cannot render a glyph", err));

    const FT_Bitmap& bm = slot->bitmap;
    // A mono bitmap packs 8 pixels per byte, leftmost in the MSB, with rows pitch bytes apart.
    auto ink = [&](int r, int c) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
        return ((row[c >> 3] >> (7 - (c & 7))) & 1) != 0;
    };
    // Finds the inked column span, so the glyph is centred on its ink rather than on its bearing
    // or advance.
    int first_col = static_cast<int>(bm.width), last_col = -1;
    for (int r = 0; r < static_cast<int>(bm.rows); ++r)
        for (int c = 0; c < static_cast<int>(bm.width); ++c)
            if (ink(r, c)) {
                first_col = std::min(first_col, c);
                last_col = std::max(last_col, c);
            }

    GlyphBitmap out;
    if (last_col < 0) return out;  // the space
    const int ink_width = last_col - first_col + 1;
    // Integer centring puts any odd pixel on the right. Ink 10 wide in 23 columns starts at column
    // 6, leaving 6 columns on the left and 7 on the right.
    const int left = (GLYPH_WIDTH - ink_width) / 2;
    // bitmap_top is the top row's height above the baseline. With baseline row 28, a bitmap 26
    // rows tall starts at row 28 + 1 - 26 = 3.
    const int top = cell.baseline_row + 1 - slot->bitmap_top;
    // A glyph that doesn't fit is a fault of the cell metrics, never something to crop quietly.
    for (int r = 0; r < static_cast<int>(bm.rows); ++r)
        for (int c = first_col; c <= last_col; ++c) {
            if (!ink(r, c)) continue;
            const int row = top + r, col = left + (c - first_col);
            if (row < 0 || row >= GLYPH_HEIGHT || col < 0 || col >= GLYPH_WIDTH)
                throw RasterError("glyph U+" + std::to_string(static_cast<unsigned>(code)) + " does not fit the cell");
            out.set(row, col);
        }
    return out;
}

}  // namespace torvane::fontgen
