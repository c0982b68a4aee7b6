// SPDX-License-Identifier: MIT
#pragma once
// The panel's keys and where each one sits in the input report.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::vpanel {

struct KeyDef {
    std::string_view name;  // as the bridge's key map names it
    int byte;               // index in the input report (byte 0 is the report id)
    int bit;                // 0 = least significant
};

inline constexpr std::array<KeyDef, 71> KEY_BITS = {{
    {"LSKL1", 1, 0}, {"LSKL2", 1, 1}, {"LSKL3", 1, 2}, {"LSKL4", 1, 3},
    {"LSKL5", 1, 4}, {"LSKL6", 1, 5}, {"LSKR1", 1, 6}, {"LSKR2", 1, 7},
    {"LSKR3", 2, 0}, {"LSKR4", 2, 1}, {"LSKR5", 2, 2}, {"LSKR6", 2, 3},
    {"INIT REF", 2, 4}, {"ROUTE", 2, 5}, {"DEPARR", 2, 6}, {"ATC", 2, 7},
    {"VNAV", 3, 0}, {"BRT-", 3, 1}, {"BRT+", 3, 2}, {"FIX", 3, 3},
    {"LEGS", 3, 4}, {"HOLD", 3, 5}, {"FMC", 3, 6}, {"PROG", 3, 7},
    {"EXEC", 4, 0}, {"MENU", 4, 1}, {"NAVRAD", 4, 2}, {"PREV", 4, 3},
    {"NEXT", 4, 4}, {"1", 4, 5}, {"2", 4, 6}, {"3", 4, 7},
    {"4", 5, 0}, {"5", 5, 1}, {"6", 5, 2}, {"7", 5, 3},
    {"8", 5, 4}, {"9", 5, 5}, {".", 5, 6}, {"0", 5, 7},
    {"+", 6, 0}, {"A", 6, 1}, {"B", 6, 2}, {"C", 6, 3},
    {"D", 6, 4}, {"E", 6, 5}, {"F", 6, 6}, {"G", 6, 7},
    {"H", 7, 0}, {"I", 7, 1}, {"J", 7, 2}, {"K", 7, 3},
    {"L", 7, 4}, {"M", 7, 5}, {"N", 7, 6}, {"O", 7, 7},
    {"P", 8, 0}, {"Q", 8, 1}, {"R", 8, 2}, {"S", 8, 3},
    {"T", 8, 4}, {"U", 8, 5}, {"V", 8, 6}, {"W", 8, 7},
    {"X", 9, 0}, {"Y", 9, 1}, {"Z", 9, 2}, {"SP", 9, 3},
    {"DEL", 9, 4}, {"/", 9, 5}, {"CLR", 9, 6},
}};

// Index into KEY_BITS.
using KeyId = int;

// Finds a key by its name or a common alias, in any letter case ("exec", "INIT", "RTE",
// "+/-", "L1", "SPACE", ...).
std::optional<KeyId> find_key(std::string_view name);
// The key that types this character ("A", "7", " " -> SP, "/" , ".", "+" and "-" -> +/-).
std::optional<KeyId> key_for_char(char c);
// Sets the key's bit in a key report (byte 0 must already be the report id).
void set_key_bit(std::vector<std::uint8_t>& report, KeyId key);

}  // namespace torvane::vpanel
