// SPDX-License-Identifier: MIT
#pragma once
// The mini window: three square CDU buttons, a lit LED bar under the active one; grabbed
// anywhere else it moves. (The two state marks at its right edge are the status view's.)
// Window thread only; it holds nothing between drawings.

#include "gui/canvas_items.hpp"
#include "gui/hit_regions.hpp"

namespace torvane {

class MiniWindow {
public:
    void draw(CanvasScene& scene, HitRegions& regions, double width, double height, char active_cdu) const;
};

}  // namespace torvane
