// SPDX-License-Identifier: MIT
#pragma once
// A 24x14 screen as display cells, and its encoding into the frame byte stream that the
// display sender cuts into frame reports. Pure functions: called from any thread, no state.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/constants.hpp"
#include "panel/bytes.hpp"

namespace torvane {

inline constexpr int FMC_CELLS = FMC_WIDTH * FMC_HEIGHT;  // 336

inline constexpr int COLOR_STEP = 33;
inline constexpr int COLOR_INVERT_OFFSET = 27;
inline constexpr int COLOR_SMALL_OFFSET = 363;

// One character position of the display. ch == 0 stands for an empty character field and
// is drawn as a space.
struct DisplayCell {
    char32_t ch = U' ';
    char format = 'w';
    bool small = false;
    bool inverse = false;
    friend bool operator==(const DisplayCell&, const DisplayCell&) = default;
};

// Row-major: row r, column c is index r * 24 + c; row 0 is the top row.
using Display = std::array<DisplayCell, FMC_CELLS>;

struct FormatRow {
    char letter;
    int value;
};
// Format letter to format value, in multiples of COLOR_STEP.
inline constexpr std::array<FormatRow, 10> FORMAT_TABLE{{
    {'a', 0 * COLOR_STEP},
    {'w', 2 * COLOR_STEP},
    {'c', 3 * COLOR_STEP},
    {'g', 4 * COLOR_STEP},
    {'m', 5 * COLOR_STEP},
    {'r', 6 * COLOR_STEP},
    {'y', 7 * COLOR_STEP},
    {'o', 8 * COLOR_STEP},
    {'e', 9 * COLOR_STEP},
    {'k', 10 * COLOR_STEP},
}};

struct CharMapRow {
    char32_t from;
    char32_t to;
};
// The simulator writes its screen symbols as lower-case letters.
inline constexpr std::array<CharMapRow, 4> PSX_CHAR_MAP{{
    {U'o', U'\u00B0'},  // degree sign
    {U'b', U'\u2610'},  // entry box
    {U'l', U'\u2190'},  // left arrow
    {U'r', U'\u2192'},  // right arrow
}};

struct ColorMapRow {
    char psx;
    char pfp;
};
// Simulator colour letter to format letter; "y" (inverse) and unknown letters are not here.
inline constexpr std::array<ColorMapRow, 7> PSX_TO_PFP_COLOR{{
    {'a', 'a'}, {'b', 'o'}, {'c', 'c'}, {'g', 'g'}, {'m', 'm'}, {'r', 'r'}, {'w', 'w'},
}};

// FORMAT_TABLE of the lower-cased letter; a letter outside the table takes the value of "e".
int format_value(char letter);

// PSX_CHAR_MAP applied to one character; anything else passes unchanged.
char32_t normalize_psx_display_char(char32_t ch);

// The encoded cell: format value (low byte first, frame markers applied) and the
// character's UTF-8 bytes. index is the cell's place in a frame of total cells.
Bytes cell_to_bytes(const DisplayCell& cell, int index, int total);
// The same, appended to out (no allocation beyond out's own growth).
void append_cell_bytes(Bytes& out, const DisplayCell& cell, int index, int total);

// The frame byte stream of a display: its cells in index order.
Bytes display_to_bytes(const Display& display);
// The same into out, which is cleared first; reusing out avoids any allocation.
void display_to_bytes(const Display& display, Bytes& out);

// 336 spaces, format "w", large, not inverse.
Display make_blank_display();

// The simulator's 14 text lines and optional 14 colour lines as display cells;
// default_color is the CDU's colour letter for cells without a colour of their own.
Display lines_to_display_cells(const std::vector<std::string>& lines,
                               const std::vector<std::string>* color_lines, char default_color);

// Writes up to 24 characters of text from (row, col) on, running on into the next row;
// characters beyond the last cell are dropped. colors cycles per character position.
void put_colored_text(Display& display, int row, int col, std::string_view text, std::string_view colors,
                      bool small = false);
// The same, centred in the row.
void put_centered_colored_text(Display& display, int row, std::string_view text, std::string_view colors,
                               bool small = false);

}  // namespace torvane
