// SPDX-License-Identifier: MIT
#pragma once
// The simulator variables of the Left, Center and Right CDU: the single source for
// every part that reads or writes them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace torvane {

struct CduConfig {
    char letter;                  // 'L', 'C', 'R'
    std::string_view label;       // "Left", "Center", "Right"
    std::string_view key_qh;      // "Qh401" ...
    int first_screen_qs;          // first of the 14 consecutive text rows
    int lights_qi;                // light word variable
    int blank_qi;                 // blank variable
    std::uint32_t lcd_qi248_bit;  // Qi248 bit meaning "this CDU is an LCD unit"
    int color_qs_start;           // first of the 14 consecutive colour rows

    int last_screen_qs() const { return first_screen_qs + 13; }  // the scratchpad row
};

inline constexpr std::array<CduConfig, 3> CDU_CONFIGS{{
    {'L', "Left", "Qh401", 62, 86, 89, 0x80000, 500},
    {'C', "Center", "Qh402", 76, 87, 90, 0x200000, 514},
    {'R', "Right", "Qh403", 90, 88, 91, 0x100000, 528},
}};

// The row of a CDU letter (upper case), or nullptr for any other letter.
inline const CduConfig* find_cdu_config(char letter) {
    for (const auto& c : CDU_CONFIGS)
        if (c.letter == letter) return &c;
    return nullptr;
}

}  // namespace torvane
