// SPDX-License-Identifier: MIT
#pragma once
// The full window's header: the title (with the panel in use), the version and the menu
// glyph. The strip down to BOTTOM is where the window is grabbed to move it. Window thread
// only; it holds nothing between drawings.

#include <string>

#include "gui/canvas_items.hpp"
#include "gui/hit_regions.hpp"

namespace torvane {

class HeaderView {
public:
    static constexpr double BOTTOM = 48;

    // right: the right margin's x; width: the canvas's.
    void draw(CanvasScene& scene, HitRegions& regions, const std::string& title, double right, double width) const;
};

}  // namespace torvane
