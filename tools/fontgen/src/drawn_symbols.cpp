// SPDX-License-Identifier: MIT
#include "drawn_symbols.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace torvane::fontgen {
namespace {

struct Point {
    double x;
    double y;
};
using Contour = std::vector<Point>;

// Even-odd fill sampled at pixel centres: a second contour inside the first cuts a hole.
GlyphBitmap fill(const std::vector<Contour>& contours) {
    GlyphBitmap out;
    for (int row = 0; row < GLYPH_HEIGHT; ++row) {
        for (int col = 0; col < GLYPH_WIDTH; ++col) {
            const double px = col + 0.5, py = row + 0.5;
            bool inside = false;
            for (const Contour& c : contours) {
                for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
                    const Point& a = c[i];
                    const Point& b = c[j];
                    if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
                }
            }
            out.set(row, col, inside);
        }
    }
    return out;
}

Contour rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The drawn shapes share one frame: a box centred on the cell's columns and on the
// capital letters' height, so they line up with the text beside them.
struct Frame {
    double left, right, top, bottom;  // pixel edges
    double stroke;
    double mid_x() const { return (left + right) / 2; }
    double mid_y() const { return (top + bottom) / 2; }
};

Frame frame_of(const CellMetrics& cell) {
    return Frame{static_cast<double>(cell.side_margin), static_cast<double>(GLYPH_WIDTH - cell.side_margin),
                 static_cast<double>(cell.cap_top_row), static_cast<double>(cell.baseline_row + 1),
                 2.0};  // thinner than a letter's stem, as the panel's own box prompts are
}

// A square box of `side` pixels centred on the frame's middle.
Contour centred_square(const Frame& f, double side) {
    const double x0 = std::round(f.mid_x() - side / 2);
    const double y0 = std::round(f.mid_y() - side / 2);
    return rect(x0, y0, x0 + side, y0 + side);
}

}  // namespace

// The full block must meet its neighbours. The font's entry box and squares are smaller
// than a capital and sit off its height, and its triangles span the whole cell, touching
// the next one; drawn, all of them share one size and the capitals' middle.
bool always_drawn(char32_t code) {
    switch (code) {
        case U'\u2588': case U'\u2610': case U'\u25A0': case U'\u25A1':
        case U'\u25B2': case U'\u25BC': case U'\u25C0': case U'\u25B6':
            return true;
        default:
            return false;
    }
}

std::optional<GlyphBitmap> draw_symbol(char32_t code, const CellMetrics& cell) {
    const Frame f = frame_of(cell);
    const double s = f.stroke;
    switch (code) {
        case U'\u2588':  // full block: the whole cell, so runs of blocks join without gaps
            return fill({rect(0, 0, GLYPH_WIDTH, GLYPH_HEIGHT)});
        case U'\u2610': {  // entry box: as tall as a capital and almost as wide as the cell
            return fill({rect(f.left, f.top, f.right, f.bottom), rect(f.left + s, f.top + s, f.right - s, f.bottom - s)});
        }
        case U'\u25A0':
            return fill({centred_square(f, cell.symbol_side)});
        case U'\u25A1': {
            const double side = cell.symbol_side;
            const Contour outer = centred_square(f, side);
            return fill({outer, rect(outer[0].x + s, outer[0].y + s, outer[2].x - s, outer[2].y - s)});
        }
        case U'\u25B2':
        case U'\u25BC': {
            const double side = cell.symbol_side + 2;  // odd width keeps the apex on one column
            const double h = std::round(side * 0.9);
            const double x0 = std::round(f.mid_x() - side / 2), y0 = std::round(f.mid_y() - h / 2);
            if (code == U'\u25B2') return fill({{{x0, y0 + h}, {x0 + side, y0 + h}, {x0 + side / 2, y0}}});
            return fill({{{x0, y0}, {x0 + side, y0}, {x0 + side / 2, y0 + h}}});
        }
        case U'\u25C0':
        case U'\u25B6': {
            const double h = cell.symbol_side + 2;
            const double w = std::round(h * 0.8);
            const double x0 = std::round(f.mid_x() - w / 2), y0 = std::round(f.mid_y() - h / 2);
            if (code == U'\u25B6') return fill({{{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h / 2}}});
            return fill({{{x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h / 2}}});
        }
        case U'\u2B21': {  // white hexagon, point up
            // As tall as a capital unless that would make it wider than the frame.
            const double radius = std::min((f.bottom - f.top) / 2, (f.right - f.left) / std::sqrt(3.0));
            const double inner = radius - s / std::cos(std::numbers::pi / 6);
            Contour outer_c, inner_c;
            for (int k = 0; k < 6; ++k) {
                const double a = std::numbers::pi / 2 + k * std::numbers::pi / 3;
                outer_c.push_back({f.mid_x() + radius * std::cos(a), f.mid_y() - radius * std::sin(a)});
                inner_c.push_back({f.mid_x() + inner * std::cos(a), f.mid_y() - inner * std::sin(a)});
            }
            return fill({outer_c, inner_c});
        }
        default:
            return std::nullopt;
    }
}

}  // namespace torvane::fontgen
