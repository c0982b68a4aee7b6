// SPDX-License-Identifier: MIT
#include "core/key_layout.hpp"

#include <cctype>

namespace torvane::vpanel {

namespace {

struct Alias {
    std::string_view alias;
    std::string_view name;
};

// Every alias and target is uppercase, matching the uppercased lookup in find_key.
constexpr Alias ALIASES[] = {
    {"INIT", "INIT REF"},  {"INITREF", "INIT REF"}, {"INIT_REF", "INIT REF"},
    {"RTE", "ROUTE"},      {"DEP/ARR", "DEPARR"},   {"DEP_ARR", "DEPARR"},
    {"DEP ARR", "DEPARR"}, {"NAV/RAD", "NAVRAD"},   {"NAV_RAD", "NAVRAD"},
    {"NAV RAD", "NAVRAD"}, {"+/-", "+"},            {"PLUS", "+"},
    {"PLUSMINUS", "+"},    {"SPACE", "SP"},         {"DOT", "."},
    {"SLASH", "/"},        {"FMC COMM", "FMC"},     {"FMCCOMM", "FMC"},
    {"PREV PAGE", "PREV"}, {"NEXT PAGE", "NEXT"},   {"BRTUP", "BRT+"},
    {"BRTDOWN", "BRT-"},   {"L1", "LSKL1"},         {"L2", "LSKL2"},
    {"L3", "LSKL3"},       {"L4", "LSKL4"},         {"L5", "LSKL5"},
    {"L6", "LSKL6"},       {"R1", "LSKR1"},         {"R2", "LSKR2"},
    {"R3", "LSKR3"},       {"R4", "LSKR4"},         {"R5", "LSKR5"},
    {"R6", "LSKR6"},
};

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Linear scan; the position in KEY_BITS is the KeyId.
std::optional<KeyId> find_exact(std::string_view name) {
    for (std::size_t i = 0; i < KEY_BITS.size(); ++i) {
        if (KEY_BITS[i].name == name) return static_cast<KeyId>(i);
    }
    return std::nullopt;
}

}  // namespace

// Tries the exact name first, then the aliases. For example, "rte" becomes "RTE", has no exact
// match and maps through its alias to ROUTE, index 13.
std::optional<KeyId> find_key(std::string_view name) {
    std::string wanted = upper(name);
    if (auto key = find_exact(wanted)) return key;
    for (const Alias& a : ALIASES) {
        if (a.alias == wanted) return find_exact(a.name);
    }
    return std::nullopt;
}

// Space maps to SP and '-' to the "+" key. Letters are uppercased, so 'q' finds "Q". Any other
// character gives nullopt.
std::optional<KeyId> key_for_char(char c) {
    if (c == ' ') return find_exact("SP");
    if (c == '-') return find_exact("+");
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::isalnum(static_cast<unsigned char>(u)) || u == '/' || u == '.' || u == '+') {
        return find_exact(std::string_view(&u, 1));
    }
    return std::nullopt;
}

// at() throws for a key outside KEY_BITS. A short report grows with zeros until the key's byte
// exists. For example, SP (byte 9, bit 3) ORs 0x08 into report[9].
void set_key_bit(std::vector<std::uint8_t>& report, KeyId key) {
    const KeyDef& def = KEY_BITS.at(static_cast<std::size_t>(key));
    if (report.size() <= static_cast<std::size_t>(def.byte)) report.resize(def.byte + 1, 0);
    report[def.byte] = static_cast<std::uint8_t>(report[def.byte] | (1u << def.bit));
}

}  // namespace torvane::vpanel
