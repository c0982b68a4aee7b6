// SPDX-License-Identifier: MIT
#include "gui/mini_window.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "gui/fonts.hpp"
#include "gui/window_look.hpp"

namespace torvane {

namespace {

// Draws the mini window: the background and three 40-pixel buttons 48 pixels apart, starting at x
// 12, 60 and 108. Each button is recorded under its own region name. A lit LED bar is drawn under
// the button whose letter equals active_cdu. The whole-window region is recorded first, so the
// buttons lie over it.
constexpr const char* LED_BAR_FILL = "#214F12";

// The lit LED bar: a checkerboard of one-pixel dots on a dark bar.
void draw_led_bar(CanvasScene& scene, int x1, int x2) {
    scene.rect(Rect{double(x1 + 7), 32, double(x2 - 7), 38}, LED_BAR_FILL, LED_BAR_FILL, 0);
    const int inner_right = x2 - 8;
    for (int row = 0; row < 4; ++row) {
        const int y = 33 + row;
        // Even rows start one pixel further right, which offsets the dots row by row into a
        // checkerboard. Each dot is clipped at inner_right.
        for (int x = (row % 2 == 0) ? x1 + 9 : x1 + 8; x < inner_right; x += 2)
            scene.rect(Rect{double(x), double(y), double(std::min(x + 1, inner_right)), double(y + 1)},
                       WindowLook::MINI_ACTIVE_BAR, WindowLook::MINI_ACTIVE_BAR, 0);
    }
}

}  // namespace

void MiniWindow::draw(CanvasScene& scene, HitRegions& regions, double width, double height, char active_cdu) const {
    scene.background = WindowLook::MINI_BG;
    regions.add(region::MINI_WINDOW, Rect{0, 0, width, height});
    const char letters[] = {'L', 'C', 'R'};
    const std::string_view names[] = {region::CDU_L, region::CDU_C, region::CDU_R};
    for (int i = 0; i < 3; ++i) {
        const int x1 = 12 + 48 * i, x2 = x1 + 40;
        scene.rect(Rect{double(x1), 6, double(x2), 46}, WindowLook::MINI_BUTTON_BG, WindowLook::MINI_BUTTON_BG, 1);
        scene.text((x1 + x2) / 2.0, 19, std::string(1, letters[i]), Anchor::Center, WindowLook::MINI_BUTTON_TEXT,
                   ui_font(12, true));
        regions.add(names[i], Rect{double(x1), 6, double(x2), 46}, 0, true);
        if (letters[i] == active_cdu) draw_led_bar(scene, x1, x2);
    }
}

}  // namespace torvane
