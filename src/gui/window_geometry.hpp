// SPDX-License-Identifier: MIT
#pragma once
// The window's places as geometry strings ("WxH+X+Y"), as the window keeps its full and
// mini places between mode switches. Private to the window library (bridge_gui.cpp).

#include <string>
#include <string_view>

namespace torvane {

struct Geometry {
    int width = 0, height = 0, x = 0, y = 0;
    bool operator==(const Geometry&) const = default;
};

// Reads WxH followed by exactly two offsets, each "+" or "-" and an optionally negative
// integer ("+-1200" is -1200). Throws InvalidValueError for any other form.
Geometry split_geometry(std::string_view geometry);
std::string geometry_text(int width, int height, int x, int y);

}  // namespace torvane
