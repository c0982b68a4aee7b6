// SPDX-License-Identifier: MIT
#include "gui/header_view.hpp"

#include "core/constants.hpp"
#include "gui/fonts.hpp"
#include "gui/window_look.hpp"

namespace torvane {

void HeaderView::draw(CanvasScene& scene, HitRegions& regions, const std::string& title, double r,
                      double width) const {
    // First, so that anything drawn over the strip takes the press instead.
    regions.add(region::HEADER, Rect{0, 0, width, BOTTOM});
    scene.text(16, 25, title, Anchor::West, WindowLook::TITLE_FG, ui_font(15, true));
    scene.text(r - 28, 25, "v" + std::string(VERSION), Anchor::East, WindowLook::TITLE_FG, ui_font(15));
    scene.text(r, 25, "\u22EF", Anchor::East, WindowLook::TITLE_FG, ui_font(18, true));
    regions.add(region::MENU_BUTTON, Rect{r - 22, 10, r + 2, 40}, 0, true);
}

}  // namespace torvane
