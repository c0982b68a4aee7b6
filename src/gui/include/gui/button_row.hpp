// SPDX-License-Identifier: MIT
#pragma once
// The row along the bottom of the full window: CDU L, C and R (the active one filled), Mini,
// and Quit, which reads Close once the bridge thread has ended. Window thread only; it
// holds nothing between drawings.

#include "gui/canvas_items.hpp"
#include "gui/hit_regions.hpp"

namespace torvane {

class ButtonRow {
public:
    void draw(CanvasScene& scene, HitRegions& regions, double margin, double right, double top, double bottom,
              char active_cdu, bool bridge_ended) const;
};

}  // namespace torvane
