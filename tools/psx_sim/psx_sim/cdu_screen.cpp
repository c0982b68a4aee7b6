// SPDX-License-Identifier: MIT
#include "psx_sim/cdu_screen.hpp"

namespace torvane::psx_sim {

namespace {
// Odd rows 1 to 11 are small-font label rows; every other row starts in the large font.
bool is_label_row(int row) { return row >= 1 && row <= 11 && row % 2 == 1; }
// Each cell's font is kept in a parallel row string as '+' for large or '-' for small.
char size_mark(Font font) { return font == Font::Large ? '+' : '-'; }
}  // namespace

CduScreen::CduScreen() {
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        text_[row] = std::string(SCREEN_COLUMNS, ' ');
        sizes_[row] = std::string(SCREEN_COLUMNS, size_mark(is_label_row(row) ? Font::Small : Font::Large));
        colours_[row] = std::string(SCREEN_COLUMNS, colour::WHITE);
    }
}

// Clips rather than fails: a row off the screen is ignored, and characters left of column 0 or
// past the last column are dropped.
void CduScreen::put(int row, int col, std::string_view text, Font font, char colour) {
    if (row < 0 || row >= SCREEN_ROWS) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = col + static_cast<int>(i);
        if (c < 0) continue;
        if (c >= SCREEN_COLUMNS) break;
        text_[row][c] = text[i];
        sizes_[row][c] = size_mark(font);
        colours_[row][c] = colour;
    }
}

void CduScreen::put_right(int row, std::string_view text, Font font, char colour) {
    // A text wider than the screen starts at a negative column, so its left part is clipped.
    put(row, SCREEN_COLUMNS - static_cast<int>(text.size()), text, font, colour);
}

void CduScreen::put_centered(int row, std::string_view text, Font font, char colour) {
    // Integer division rounds an odd leftover down, so the extra space falls to the right.
    put(row, (SCREEN_COLUMNS - static_cast<int>(text.size())) / 2, text, font, colour);
}

// The text followed by its size marks, twice SCREEN_COLUMNS long; at() throws std::out_of_range
// for a row off the screen.
std::string CduScreen::text_row(int row) const { return text_.at(row) + sizes_.at(row); }

std::string CduScreen::colour_row(int row) const { return colours_.at(row); }

}  // namespace torvane::psx_sim
