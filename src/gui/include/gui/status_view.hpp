// SPDX-License-Identifier: MIT
#pragma once
// The panel's and the simulator's states at a glance: a strip across the top edge of the
// log panel in full mode, two marks beside the CDU buttons in mini mode, and the full text
// of a state under the pointer as a tooltip. Window thread only: the states arrive from the
// bridge's threads as queued calls.

#include <string>
#include <utility>
#include <vector>

#include "core/bridge_status.hpp"
#include "gui/canvas_items.hpp"
#include "gui/fonts.hpp"

namespace torvane {

class StatusView {
public:
    explicit StatusView(MeasureFont measure) : measure_(std::move(measure)) {}

    // False when the state is the one shown already.
    bool take(const PanelStatus& status);
    bool take(const LinkStatus& status);
    const PanelStatus& panel_status() const { return panel_status_; }
    const LinkStatus& link_status() const { return link_status_; }

    // Every drawing starts without tooltips; each of the two below records its own.
    void clear_tips() { tips_.clear(); }
    void draw_strip(CanvasScene& scene, double margin, double right, double top);
    void draw_mini_marks(CanvasScene& scene);
    // The full text of the state under the point, or empty.
    std::string tip_at(double x, double y) const;

private:
    MeasureFont measure_;
    PanelStatus panel_status_;
    LinkStatus link_status_;
    std::vector<std::pair<Rect, std::string>> tips_;
};

}  // namespace torvane
