// SPDX-License-Identifier: MIT
#include "bridge/key_map.hpp"

#include "core/status_log.hpp"
#include "core/text.hpp"

namespace torvane {

// Positions are "byte,bit"; bytes start at 1 because byte 0 is the report id. Every entry here has
// a byte from 1 to 9 and a bit from 0 to 7, each position once, so load_map keeps all 71.
const BuiltinKey BUILTIN_MAP[71] = {
    {"1,0", "LSKL1"}, {"1,1", "LSKL2"}, {"1,2", "LSKL3"}, {"1,3", "LSKL4"},
    {"1,4", "LSKL5"}, {"1,5", "LSKL6"}, {"1,6", "LSKR1"}, {"1,7", "LSKR2"},
    {"2,0", "LSKR3"}, {"2,1", "LSKR4"}, {"2,2", "LSKR5"}, {"2,3", "LSKR6"},
    {"2,4", "INIT REF"}, {"2,5", "ROUTE"}, {"2,6", "DEPARR"}, {"2,7", "ATC"},
    {"3,0", "VNAV"}, {"3,1", "BRT-"}, {"3,2", "BRT+"}, {"3,3", "FIX"},
    {"3,4", "LEGS"}, {"3,5", "HOLD"}, {"3,6", "FMC"}, {"3,7", "PROG"},
    {"4,0", "EXEC"}, {"4,1", "MENU"}, {"4,2", "NAVRAD"}, {"4,3", "PREV"},
    {"4,4", "NEXT"}, {"4,5", "1"}, {"4,6", "2"}, {"4,7", "3"},
    {"5,0", "4"}, {"5,1", "5"}, {"5,2", "6"}, {"5,3", "7"},
    {"5,4", "8"}, {"5,5", "9"}, {"5,6", "."}, {"5,7", "0"},
    {"6,0", "+"}, {"6,1", "A"}, {"6,2", "B"}, {"6,3", "C"},
    {"6,4", "D"}, {"6,5", "E"}, {"6,6", "F"}, {"6,7", "G"},
    {"7,0", "H"}, {"7,1", "I"}, {"7,2", "J"}, {"7,3", "K"},
    {"7,4", "L"}, {"7,5", "M"}, {"7,6", "N"}, {"7,7", "O"},
    {"8,0", "P"}, {"8,1", "Q"}, {"8,2", "R"}, {"8,3", "S"},
    {"8,4", "T"}, {"8,5", "U"}, {"8,6", "V"}, {"8,7", "W"},
    {"9,0", "X"}, {"9,1", "Y"}, {"9,2", "Z"}, {"9,3", "SP"},
    {"9,4", "DEL"}, {"9,5", "/"}, {"9,6", "CLR"},
};

namespace {

// Aliases share one code, such as NAVRAD and NAV/RAD for 48 or "+/-" and "+" for 68.
struct NamedCode {
    std::string_view name;
    int code;
};

// The key-name table beyond digits, letters and line-select keys, aliases included.
constexpr NamedCode PSX_NAMED_CODES[] = {
    {"SP", 36},     {"DEL", 37},     {"/", 38},          {"CLR", 39},     {"EXEC", 40},
    {"MENU", 47},   {"NAVRAD", 48},  {"NAV/RAD", 48},    {"PREV", 49},    {"NEXT", 50},
    {"INIT", 57},   {"INITREF", 57}, {"INIT REF", 57},   {"ROUTE", 58},   {"DEPARR", 59},
    {"DEP/ARR", 59}, {"ATC", 60},    {"VNAV", 61},       {"FIX", 62},     {"LEGS", 63},
    {"HOLD", 64},   {"FMC", 65},     {"PROG", 66},       {".", 67},       {"+/-", 68},
    {"+", 68},
};

// Only numbers from 0 to 255 pass; anything else makes load_map skip the entry.
std::optional<int> to_int(std::string_view s) {
    const auto v = text::parse_whole_number(s);
    if (!v || *v < 0 || *v > 255) return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

// The name is upper-cased first, so "lskl2" works. Digits give 0-9 and letters give 10-35, so "K"
// is 20. LSKL1-6 give 41-46 and LSKR1-6 give 51-56, so "LSKR3" is 51 + 2 = 53. Any other name,
// BRT+ included, goes through the table and may end as nullopt.
std::optional<int> psx_code_for_name(std::string_view name) {
    const std::string key = text::to_upper(name);
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key[0] - '0';
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return 10 + (key[0] - 'A');
    if (key.size() == 5 && (key.starts_with("LSKL") || key.starts_with("LSKR")) && key[4] >= '1' && key[4] <= '6')
        return (key[3] == 'L' ? 41 : 51) + (key[4] - '1');
    for (const auto& row : PSX_NAMED_CODES)
        if (row.name == key) return row.code;
    return std::nullopt;
}

// 39 is CLR and 60 is ATC in PSX_NAMED_CODES.
bool needs_release(int code) { return code == 39 || code == 60; }

// Entries without a comma, with a part that does not parse, or with a byte of BYTE_LIMIT or more
// are skipped. A repeated position keeps the last name.
KeyMap load_map(StatusLog& status) {
    KeyMap map;
    for (const auto& entry : BUILTIN_MAP) {
        const auto comma = entry.bitpos.find(',');
        if (comma == std::string_view::npos) continue;
        auto byte = to_int(entry.bitpos.substr(0, comma));
        auto bit = to_int(entry.bitpos.substr(comma + 1));
        if (!byte || !bit || *byte >= BYTE_LIMIT) continue;
        map[KeyPos{*byte, *bit}] = std::string(text::trim(entry.name));
    }
    status.log_debug("[MAP] loaded " + std::to_string(map.size()) + " built-in bitpos (<" + std::to_string(BYTE_LIMIT) +
                     ")");
    return map;
}

// The limit keeps short reports from being read past their end. Example: in a 10-byte report no
// position from byte 10 upward counts as pressed. Bits outside 0-7 are skipped too.
std::set<KeyPos> pressed_from_mapping(std::span<const std::uint8_t> frame, const std::set<KeyPos>& mapped_bps) {
    std::set<KeyPos> pressed;
    const int limit = std::min<int>(static_cast<int>(frame.size()), BYTE_LIMIT);
    for (const auto& pos : mapped_bps) {
        if (pos.byte < 0 || pos.byte >= limit || pos.bit < 0 || pos.bit > 7) continue;
        if (frame[static_cast<std::size_t>(pos.byte)] & (1u << pos.bit)) pressed.insert(pos);
    }
    return pressed;
}

// Same "(byte, bit)" form as the "[MAP]" and "[HID]" log lines.
std::string key_pos_text(KeyPos pos) { return "(" + std::to_string(pos.byte) + ", " + std::to_string(pos.bit) + ")"; }

}  // namespace torvane
