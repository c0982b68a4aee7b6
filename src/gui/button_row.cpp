// SPDX-License-Identifier: MIT
#include "gui/button_row.hpp"

#include <string>
#include <string_view>

#include "gui/fonts.hpp"
#include "gui/window_look.hpp"

namespace torvane {

namespace {

// An active button gets the active colours and a bold label. The hit region covers the same
// rectangle as the drawn button.
void draw_button(CanvasScene& scene, HitRegions& regions, std::string_view name, const Rect& r,
                 const std::string& label, bool active = false) {
    scene.rect(r, active ? WindowLook::BUTTON_ACTIVE_BG : WindowLook::BUTTON_BG, WindowLook::BORDER_FG, 1);
    scene.text((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, label, Anchor::Center,
               active ? WindowLook::BUTTON_ACTIVE_TEXT : WindowLook::BUTTON_TEXT, ui_font(12, active));
    regions.add(name, r, 0, true);
}

}  // namespace

void ButtonRow::draw(CanvasScene& scene, HitRegions& regions, double margin, double right, double top,
                     double bottom, char active_cdu, bool bridge_ended) const {
    // letters and names are parallel: index i gives both the CDU's letter and its region name.
    const char letters[] = {'L', 'C', 'R'};
    const std::string_view names[] = {region::CDU_L, region::CDU_C, region::CDU_R};
    for (int i = 0; i < 3; ++i) {
        // CDU buttons are 70 px wide, one every 78 px from margin: x1 is margin, margin+78 and
        // margin+156. The Mini button follows at margin+252.
        const double x1 = margin + i * 78;
        draw_button(scene, regions, names[i], Rect{x1, top, x1 + 70, bottom}, "CDU " + std::string(1, letters[i]),
                    letters[i] == active_cdu);
    }
    const double mode_x1 = margin + 3 * 78 + 18;
    draw_button(scene, regions, region::MODE, Rect{mode_x1, top, mode_x1 + 70, bottom}, "Mini");
    // Quit is right-aligned and 88 px wide, and its label becomes "Close" once the bridge thread
    // has ended.
    draw_button(scene, regions, region::QUIT, Rect{right - 88, top, right, bottom}, bridge_ended ? "Close" : "Quit");
}

}  // namespace torvane
