// SPDX-License-Identifier: MIT
#include "contact_sheet.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "cell_metrics.hpp"

namespace torvane::fontgen {
namespace {

constexpr std::uint32_t PAPER = 0x9AA0A8;  // not white, so the full block stands out
constexpr std::uint32_t SCREEN = 0x0C0F14;
constexpr std::uint32_t GUIDE = 0x263042;  // capital top and baseline rows
constexpr std::uint32_t INK = 0xF2F2EA;
constexpr std::uint32_t LABEL = 0x1A1A1A;
constexpr std::uint32_t EMPTY_MARK = 0x8A1C1C;  // code 0 records

// Each glyph pixel becomes a SCALE x SCALE square, so a 23 x 32 cell takes 46 x 64 sheet pixels.
constexpr int SCALE = 2;
constexpr int COLUMNS = 16;
constexpr int CELL_W = GLYPH_WIDTH * SCALE;
constexpr int CELL_H = GLYPH_HEIGHT * SCALE;
constexpr int PITCH_X = CELL_W + 12;
constexpr int LABEL_H = 14;
// A grid row holds the label strip, the enlarged cell and an 8-pixel gap before the next row's
// labels.
constexpr int PITCH_Y = CELL_H + LABEL_H + 8;
constexpr int MARGIN = 16;
// Sample lines are padded with blank cells to this many columns, so every line ends at the same
// edge.
constexpr int SCREEN_COLUMNS = 24;

// 3 x 5 digits for the code point labels: "0"-"9", "A"-"F".
constexpr std::array<std::array<std::uint8_t, 5>, 16> HEX_DIGITS = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {7, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {7, 4, 4, 4, 7}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
}};

// Prints the low `digits` nibbles, most significant first. Digit d takes the nibble at 4 * (digits
// - 1 - d), so code 0x41 with 4 digits prints 0, 0, 4, 1. Bit 2 of each pattern row is the left
// column, and each pattern pixel is a 2 x 2 block, so a digit spans 6 of its 8-pixel step.
void draw_hex(RgbImage& img, int x, int y, std::uint32_t value, int digits, std::uint32_t colour) {
    for (int d = 0; d < digits; ++d) {
        const auto& pattern = HEX_DIGITS[(value >> (4 * (digits - 1 - d))) & 0xF];
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if ((pattern[r] >> (2 - c)) & 1) img.fill_rect(x + d * 8 + c * 2, y + r * 2, 2, 2, colour);
    }
}

// Guides go down before the ink, so a lit pixel on the capital-top or baseline row still shows as
// ink. A null guides pointer leaves plain screen background, as the sample lines use.
void draw_cell(RgbImage& img, int x, int y, const Glyph& g, int scale, const CellMetrics* guides) {
    img.fill_rect(x, y, GLYPH_WIDTH * scale, GLYPH_HEIGHT * scale, SCREEN);
    if (guides) {
        img.fill_rect(x, y + guides->cap_top_row * scale, GLYPH_WIDTH * scale, scale, GUIDE);
        img.fill_rect(x, y + guides->baseline_row * scale, GLYPH_WIDTH * scale, scale, GUIDE);
    }
    for (int r = 0; r < GLYPH_HEIGHT; ++r)
        for (int c = 0; c < GLYPH_WIDTH; ++c)
            if (g.bitmap.pixels[r][c]) img.fill_rect(x + c * scale, y + r * scale, scale, scale, INK);
}

// Lays records out in table order, 16 per row. Returns the y just below the last grid row,
// counting a partly filled row as a full one, so the next block starts there.
int draw_table(RgbImage& img, int top, const GlyphTable& table, const CellMetrics& guides) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int x = MARGIN + static_cast<int>(i % COLUMNS) * PITCH_X;
        const int y = top + static_cast<int>(i / COLUMNS) * PITCH_Y;
        // Records with code 0 get a different label colour, so those slots stand out in the grid.
        draw_hex(img, x, y, static_cast<std::uint32_t>(table[i].code), 4, table[i].code == 0 ? EMPTY_MARK : LABEL);
        draw_cell(img, x, y + LABEL_H, table[i], SCALE, &guides);
    }
    const int rows = (static_cast<int>(table.size()) + COLUMNS - 1) / COLUMNS;
    return top + rows * PITCH_Y;
}

// Linear search in which the first record with the code wins. A code no record holds gives null.
const Glyph* find(const GlyphTable& table, char32_t code) {
    for (const Glyph& g : table)
        if (g.code == code) return &g;
    return nullptr;
}

// Cells side by side as the panel shows them; "\x01" switches to the small font and "\x02"
// back to the large one.
int draw_line(RgbImage& img, int x, int y, std::u32string_view text, const GlyphTable& large, const GlyphTable& small) {
    const GlyphTable* font = &large;
    // A default-constructed Glyph is drawn for characters the current table doesn't hold and for
    // the padding cells. Being static, the reference passed to draw_cell stays valid.
    static const Glyph blank{};
    int cells = 0;
    for (char32_t ch : text) {
        // Codes 1 and 2 only switch tables and take no cell, so a font change doesn't shift the
        // columns.
        if (ch == 1) { font = &small; continue; }
        if (ch == 2) { font = &large; continue; }
        const Glyph* g = find(*font, ch);
        draw_cell(img, x + cells++ * CELL_W, y, g ? *g : blank, SCALE, nullptr);
    }
    for (; cells < SCREEN_COLUMNS; ++cells) draw_cell(img, x + cells * CELL_W, y, blank, SCALE, nullptr);
    return y + CELL_H;
}

}  // namespace

RgbImage render_contact_sheet(const GlyphTable& large, const GlyphTable& small) {
    // Grid height comes from GLYPH_RECORD_COUNT rather than from the tables passed in, so both
    // grids get the same number of rows.
    constexpr int table_rows = (GLYPH_RECORD_COUNT + COLUMNS - 1) / COLUMNS;
    constexpr std::array<std::u32string_view, 7> samples = {
        U" \x01" U"PERF INIT" U"\x02" U"      1/2 ",
        U" \x01GR WT\x02      \x01" U"CRZ ALT",
        U"\u2610\u2610\u2610.\u2610        FL350",
        U"\x01" U"ACT RTE 1 LEGS\x02  \u25C0\u25B6\u25B2\u25BC",
        U"N47\u00B026.4 W122\u00B018.5 \u0394\u2B21\u25A0\u25A1",
        U"\x01" U"abcdefghijklmnopqrstuvwx\x02",
        U"{yz|}~ ghijpqy\u2190\u2191\u2192\u2193\u2588\u2588",
    };
    // Wide enough for whichever is wider, the 16-column grid or the 24-cell sample lines, plus a
    // margin on each side.
    const int sheet_w = 2 * MARGIN + std::max(COLUMNS * PITCH_X, SCREEN_COLUMNS * CELL_W);
    // Height covers both grids, the margin between them, a margin before the samples, the seven
    // sample lines and a bottom margin. The samples start only half a margin below the grids, so
    // 1.5 margins of paper remain below the last line.
    const int sheet_h = 2 * MARGIN + 2 * table_rows * PITCH_Y + MARGIN + static_cast<int>(samples.size()) * CELL_H + MARGIN;
    RgbImage img(sheet_w, sheet_h, PAPER);

    // Each draw returns the y where the next block starts, so these calls must stay in this order.
    int y = draw_table(img, MARGIN, large, LARGE_CELL);
    y = draw_table(img, y + MARGIN, small, SMALL_CELL);
    y += MARGIN / 2;
    for (auto line : samples) y = draw_line(img, MARGIN, y, line, large, small);
    return img;
}

}  // namespace torvane::fontgen
