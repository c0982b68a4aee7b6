// SPDX-License-Identifier: MIT
#pragma once
// The panel's key bit map and the simulator's key codes: fixed tables, and the tables
// each run derives from them.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/status_log.hpp"

namespace torvane {

// A key's bit in the input report: byte index (byte 0 is the report id) and bit index
// (0 = least significant).
struct KeyPos {
    int byte = 0;
    int bit = 0;
    auto operator<=>(const KeyPos&) const = default;
};

inline constexpr int READ_SIZE = 64;
inline constexpr int BYTE_LIMIT = 17;
inline constexpr int STABLE_FRAMES = 2;
inline constexpr double RISING_COOLDOWN = 0.1;
inline constexpr double PFP_BRT_HOLD_DELAY = 0.5;
inline constexpr double PFP_BRT_FULL_RANGE_SECONDS = 2.6;
inline constexpr double PFP_BRT_REPEAT_INTERVAL = PFP_BRT_FULL_RANGE_SECONDS / (24 - 1);
inline constexpr double HID_BRIGHTNESS_KEEPALIVE_SECONDS = 15.0;
inline constexpr int RELEASE_CODE = -1;
inline constexpr int CDU_ATC_ALTN_SEQUENCE[] = {65, 42};

struct BuiltinKey {
    std::string_view bitpos;  // "byte,bit"
    std::string_view name;
};
extern const BuiltinKey BUILTIN_MAP[71];

// The simulator key code of a key name, looked up in upper case; nullopt for names
// without a code (BRT+ and BRT-).
std::optional<int> psx_code_for_name(std::string_view name);
// Codes whose key release is sent as -1 (CLR, ATC).
bool needs_release(int code);

using KeyMap = std::map<KeyPos, std::string>;

// Position -> trimmed key name for every entry of BUILTIN_MAP with a byte below BYTE_LIMIT;
// logs the count at debug level.
KeyMap load_map(StatusLog& status);

// Positions of mapped_bps whose byte lies within the report and below BYTE_LIMIT and whose
// bit is set.
std::set<KeyPos> pressed_from_mapping(std::span<const std::uint8_t> frame, const std::set<KeyPos>& mapped_bps);

// "(4, 0)"
std::string key_pos_text(KeyPos pos);

}  // namespace torvane
