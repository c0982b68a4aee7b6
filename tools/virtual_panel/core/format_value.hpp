// SPDX-License-Identifier: MIT
#pragma once
// The two-byte format value of a display cell: colour, inverse, small, frame marker.

#include <cstdint>
#include <optional>

namespace torvane::vpanel {

inline constexpr int COLOR_STEP = 33;
inline constexpr int INVERSE_OFFSET = 27;
inline constexpr int SMALL_OFFSET = 363;

enum class FrameMarker { none, first, last };

struct FormatInfo {
    char letter = 'w';
    bool inverse = false;
    bool small = false;
    FrameMarker marker = FrameMarker::none;
};

// Every plain value is a multiple of 3, so the first-cell (+1) and last-cell (+2) markers
// stay recognisable. nullopt for a value no cell can carry.
std::optional<FormatInfo> decode_format_value(int value);
// The plain value (no marker) of a letter; nullopt for an unknown letter.
std::optional<int> format_value_of(char letter, bool inverse, bool small);

}  // namespace torvane::vpanel
