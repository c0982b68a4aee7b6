// SPDX-License-Identifier: MIT
#pragma once
// What the virtual panel shows: the decoded cells, the uploaded glyphs and the lights.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/panel_constants.hpp"

namespace torvane::vpanel {

struct Cell {
    char32_t ch = U' ';
    char letter = 'w';  // format letter: a w c g m r y o e k
    bool small = false;
    bool inverse = false;
    bool operator==(const Cell&) const = default;
};

using Display = std::array<Cell, CELL_COUNT>;
Display blank_display();

// 32 rows of 3 bytes; the most significant bit of a row's first byte is its leftmost pixel.
using GlyphBitmap = std::array<std::uint8_t, 96>;
inline bool glyph_pixel(const GlyphBitmap& g, int x, int y) {
    return (g[static_cast<std::size_t>(y * 3 + x / 8)] >> (7 - x % 8)) & 1u;
}

// One uploaded font: its description and, once all chunks arrived, its glyphs.
struct Font {
    bool described = false;
    bool complete = false;
    std::vector<std::uint8_t> table;  // bytes received so far, in order
    std::map<char32_t, GlyphBitmap> glyphs;
};

// Indices: EXEC, DSPY, FAIL, MSG, OFST, the order of the panel's front.
inline constexpr std::array<const char*, 5> LED_NAMES = {"EXEC", "DSPY", "FAIL", "MSG", "OFST"};

struct Lights {
    std::array<int, 5> leds{};      // 0 off, 1 on
    int screen_backlight = 255;     // until the bridge says otherwise
    int key_backlight = 255;
    bool operator==(const Lights&) const = default;
};

// Counts every protocol fault and keeps the latest texts. Called under the owner's lock.
class ViolationLog {
public:
    void add(std::string text);
    std::uint64_t count() const { return count_; }
    const std::deque<std::string>& recent() const { return recent_; }
    // Also told about each violation as it happens (stderr in the panel process).
    std::function<void(const std::string&)> on_violation;

private:
    static constexpr std::size_t KEEP = 200;
    std::uint64_t count_ = 0;
    std::deque<std::string> recent_;
};

}  // namespace torvane::vpanel
