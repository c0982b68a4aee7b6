// SPDX-License-Identifier: MIT
#pragma once
// The window's fonts as the canvas records them: one sans-serif family for everything but
// the log, and the log's fixed-width font. The canvas widget turns them into Qt fonts.

#include <functional>
#include <string_view>

#include "gui/canvas_items.hpp"

namespace torvane {

inline constexpr const char* UI_FONT_FAMILY = "Helvetica";

CanvasFont ui_font(int size, bool bold = false);
// LOG_FONT_FAMILY at 10 pt.
CanvasFont log_font();

// Width in pixels of a text in a font, as the canvas measures it.
using MeasureFont = std::function<int(const CanvasFont&, std::string_view)>;

}  // namespace torvane
