// SPDX-License-Identifier: MIT
#pragma once
// The simulator's CDU key codes as they arrive in "Qh40x={code}" key events.

#include <optional>

namespace torvane::psx_sim {

namespace key {
inline constexpr int RELEASE = -1;
inline constexpr int DIGIT_0 = 0;       // 0..9
inline constexpr int LETTER_A = 10;     // A..Z = 10..35
inline constexpr int SP = 36;
inline constexpr int DEL = 37;
inline constexpr int SLASH = 38;
inline constexpr int CLR = 39;
inline constexpr int EXEC = 40;
inline constexpr int LSKL1 = 41;        // LSKL1..6 = 41..46
inline constexpr int MENU = 47;
inline constexpr int NAVRAD = 48;
inline constexpr int PREV = 49;
inline constexpr int NEXT = 50;
inline constexpr int LSKR1 = 51;        // LSKR1..6 = 51..56
inline constexpr int INIT_REF = 57;
inline constexpr int ROUTE = 58;
inline constexpr int DEP_ARR = 59;
inline constexpr int ATC = 60;
inline constexpr int VNAV = 61;
inline constexpr int FIX = 62;
inline constexpr int LEGS = 63;
inline constexpr int HOLD = 64;
inline constexpr int FMC_COMM = 65;
inline constexpr int PROG = 66;
inline constexpr int DOT = 67;
inline constexpr int PLUS_MINUS = 68;
}  // namespace key

// The scratchpad character a key types, if it is a character key (digits, letters, SP, '/', '.').
inline std::optional<char> typed_char(int code) {
    if (code >= key::DIGIT_0 && code <= 9) return static_cast<char>('0' + code);
    if (code >= key::LETTER_A && code <= 35) return static_cast<char>('A' + (code - key::LETTER_A));
    if (code == key::SP) return ' ';
    if (code == key::SLASH) return '/';
    if (code == key::DOT) return '.';
    return std::nullopt;
}

// Line-select keys: 1..6 on each side, or nullopt for any other code.
struct LineSelect {
    bool right;
    int line;  // 1..6
};
inline std::optional<LineSelect> line_select(int code) {
    if (code >= key::LSKL1 && code <= key::LSKL1 + 5) return LineSelect{false, code - key::LSKL1 + 1};
    if (code >= key::LSKR1 && code <= key::LSKR1 + 5) return LineSelect{true, code - key::LSKR1 + 1};
    return std::nullopt;
}

}  // namespace torvane::psx_sim
