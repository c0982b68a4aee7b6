// SPDX-License-Identifier: MIT
#pragma once
// Draws the panel's display into a QImage with the glyphs the bridge uploaded: colours,
// small and inverse cells, dimmed by the screen backlight. Safe on any thread (QImage
// only, no widgets, no fonts).

#include <QColor>
#include <QImage>
#include <QString>
#include <map>

#include "core/display_model.hpp"

namespace torvane::vpanel {

class VirtualPanel;

inline constexpr int DISPLAY_MARGIN = 10;  // pixels around the cells, before scaling

struct DisplayPicture {
    Display display{};
    std::map<char32_t, GlyphBitmap> large;
    std::map<char32_t, GlyphBitmap> small;
    int screen_backlight = 255;
    bool plugged = true;
};

// The colour shown for a format letter at full backlight.
QColor format_colour(char letter);
QImage render_display(const DisplayPicture& picture, int scale);
// The panel's current state, as render_display wants it.
DisplayPicture picture_of(const VirtualPanel& panel);
// Renders the panel's display to a PNG; an empty text on success, else the reason.
std::string save_display_png(const VirtualPanel& panel, const std::string& path, int scale);

}  // namespace torvane::vpanel
