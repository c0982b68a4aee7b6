// SPDX-License-Identifier: MIT
#pragma once
// One CDU screen as the simulator publishes it: 14 text rows of 24 characters with a
// size mark per column ('+' large, '-' small) and 14 colour rows of one letter per column.
// A plain value; the server renders one per key press and compares it with the last one sent.

#include <array>
#include <string>
#include <string_view>

namespace torvane::psx_sim {

inline constexpr int SCREEN_ROWS = 14;
inline constexpr int SCREEN_COLUMNS = 24;
inline constexpr int SCRATCHPAD_ROW = 13;

enum class Font { Large, Small };

// Colour letters of the simulator's colour rows.
namespace colour {
inline constexpr char WHITE = 'w';
inline constexpr char GREEN = 'g';
inline constexpr char CYAN = 'c';
inline constexpr char MAGENTA = 'm';
inline constexpr char AMBER = 'a';
inline constexpr char RED = 'r';
inline constexpr char INVERSE = 'y';
}  // namespace colour

class CduScreen {
public:
    // A blank screen: label rows (1, 3, ..., 11) small, the others large, all white.
    CduScreen();

    // Writes text from a column on; whatever falls beyond column 23 is cut off.
    void put(int row, int col, std::string_view text, Font font = Font::Large, char colour = colour::WHITE);
    // Writes text so that it ends in column 23.
    void put_right(int row, std::string_view text, Font font = Font::Large, char colour = colour::WHITE);
    void put_centered(int row, std::string_view text, Font font = Font::Large, char colour = colour::WHITE);

    // The value of a text row variable: 24 characters of text followed by 24 size marks.
    std::string text_row(int row) const;
    // The value of a colour row variable: 24 colour letters.
    std::string colour_row(int row) const;
    // The 24 characters of text alone.
    const std::string& text(int row) const { return text_.at(row); }

private:
    std::array<std::string, SCREEN_ROWS> text_;
    std::array<std::string, SCREEN_ROWS> sizes_;
    std::array<std::string, SCREEN_ROWS> colours_;
};

}  // namespace torvane::psx_sim
