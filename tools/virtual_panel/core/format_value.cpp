// SPDX-License-Identifier: MIT
#include "core/format_value.hpp"

#include <array>

namespace torvane::vpanel {

namespace {
// Colour letter by multiple of COLOR_STEP; 1 has no letter.
constexpr std::array<char, 11> LETTER_BY_STEP = {'a', '\0', 'w', 'c', 'g', 'm', 'r', 'y', 'o', 'e', 'k'};
}  // namespace

// Strips the frame marker (value % 3), then the small offset, then the inverse offset, and
// requires a whole colour step. For example, 1 gives the first marker, plain 0, step 0 and letter
// a, while 364 gives the first marker, small, plain 0 and letter a.
std::optional<FormatInfo> decode_format_value(int value) {
    if (value < 0) return std::nullopt;
    FormatInfo info;
    int marker = value % 3;
    info.marker = marker == 1 ? FrameMarker::first : marker == 2 ? FrameMarker::last : FrameMarker::none;
    int plain = value - marker;
    // The largest value without the small offset (330 + 27) stays below it.
    if (plain >= SMALL_OFFSET) {
        info.small = true;
        plain -= SMALL_OFFSET;
    }
    // An inverse value sits 27 above its colour step: 93 leaves remainder 27 against 33, so it
    // becomes inverse with plain 66, which is step 2, letter w.
    if (plain % COLOR_STEP == INVERSE_OFFSET) {
        info.inverse = true;
        plain -= INVERSE_OFFSET;
    }
    if (plain % COLOR_STEP != 0) return std::nullopt;
    int step = plain / COLOR_STEP;
    // Step 1 (value 33) is a multiple of 3 but has no letter, so it is rejected like a step past
    // the table.
    if (step < 0 || step >= static_cast<int>(LETTER_BY_STEP.size()) || LETTER_BY_STEP[step] == '\0') {
        return std::nullopt;
    }
    info.letter = LETTER_BY_STEP[step];
    return info;
}

// Linear search of the letter table; the sum carries no marker, so a sender adds 1 for a first
// cell or 2 for a last cell.
std::optional<int> format_value_of(char letter, bool inverse, bool small) {
    for (std::size_t step = 0; step < LETTER_BY_STEP.size(); ++step) {
        if (LETTER_BY_STEP[step] != '\0' && LETTER_BY_STEP[step] == letter) {
            return static_cast<int>(step) * COLOR_STEP + (inverse ? INVERSE_OFFSET : 0) +
                   (small ? SMALL_OFFSET : 0);
        }
    }
    return std::nullopt;
}

}  // namespace torvane::vpanel
