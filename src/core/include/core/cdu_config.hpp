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

    constexpr int last_screen_qs() const { return first_screen_qs + 13; }  // the scratchpad row
    constexpr int last_color_qs() const { return color_qs_start + 13; }
};

inline constexpr std::array<CduConfig, 3> CDU_CONFIGS{{
    {'L', "Left", "Qh401", 62, 86, 89, 0x80000, 500},
    {'C', "Center", "Qh402", 76, 87, 90, 0x200000, 514},
    {'R', "Right", "Qh403", 90, 88, 91, 0x100000, 528},
}};

// The screen rows of the three CDUs lie back to back: the relay keeps them in one array
// from the first CDU's first row to the last CDU's last.
inline constexpr int CDU_TEXT_QS_FIRST = CDU_CONFIGS.front().first_screen_qs;
inline constexpr int CDU_TEXT_QS_LAST = CDU_CONFIGS.back().last_screen_qs();
inline constexpr int CDU_COLOR_QS_FIRST = CDU_CONFIGS.front().color_qs_start;
inline constexpr int CDU_COLOR_QS_LAST = CDU_CONFIGS.back().last_color_qs();
static_assert(CDU_CONFIGS[1].first_screen_qs == CDU_CONFIGS[0].last_screen_qs() + 1 &&
              CDU_CONFIGS[2].first_screen_qs == CDU_CONFIGS[1].last_screen_qs() + 1);
static_assert(CDU_CONFIGS[1].color_qs_start == CDU_CONFIGS[0].last_color_qs() + 1 &&
              CDU_CONFIGS[2].color_qs_start == CDU_CONFIGS[1].last_color_qs() + 1);

// The row of a CDU letter (upper case), or nullptr for any other letter.
constexpr const CduConfig* find_cdu_config(char letter) {
    for (const auto& c : CDU_CONFIGS)
        if (c.letter == letter) return &c;
    return nullptr;
}

// The CDU whose light word (lights_qi) or blank variable (blank_qi) a Qi number is, or nullptr.
constexpr const CduConfig* cdu_of_lights_qi(std::int64_t qi) {
    for (const auto& c : CDU_CONFIGS)
        if (c.lights_qi == qi) return &c;
    return nullptr;
}
constexpr const CduConfig* cdu_of_blank_qi(std::int64_t qi) {
    for (const auto& c : CDU_CONFIGS)
        if (c.blank_qi == qi) return &c;
    return nullptr;
}

}  // namespace torvane
