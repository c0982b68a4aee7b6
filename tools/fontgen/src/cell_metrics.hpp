// SPDX-License-Identifier: MIT
#pragma once
// Where glyphs of one font size stand in the 23 x 32 cell. Both sizes share the baseline.
namespace torvane::fontgen {

struct CellMetrics {
    int char_size_26_6;  // FreeType character size in 1/64 pixel at 72 dpi
    int cap_top_row;     // first row of a capital letter
    int baseline_row;    // last row of a capital letter
    int side_margin;     // columns kept clear left and right by drawn symbols
    int symbol_side;     // side of the drawn squares; the triangles are sized from it
};

// The large capital stands on rows 3 to 28, the small one on rows 10 to 28.
inline constexpr CellMetrics LARGE_CELL{36 * 64, 3, 28, 1, 17};
inline constexpr CellMetrics SMALL_CELL{26 * 64, 10, 28, 4, 13};

}  // namespace torvane::fontgen
