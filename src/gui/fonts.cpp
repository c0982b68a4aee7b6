// SPDX-License-Identifier: MIT
#include "gui/fonts.hpp"

#include <string>

#include "gui/window_style.hpp"

namespace torvane {

CanvasFont ui_font(int size, bool bold) { return CanvasFont{UI_FONT_FAMILY, size, bold}; }

// The same 10-point regular log-family font that draw_log builds inline.
CanvasFont log_font() { return CanvasFont{std::string(LOG_FONT_FAMILY), 10, false}; }

}  // namespace torvane
