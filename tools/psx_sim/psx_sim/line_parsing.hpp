// SPDX-License-Identifier: MIT
#pragma once
// What a line from a client asks for: its name, a key event of one of the three CDUs, or
// nothing the server acts on. Pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::psx_sim {

struct ParsedLine {
    enum class Kind { ClientName, Key, Other, Malformed };
    Kind kind = Kind::Malformed;
    std::size_t cdu = 0;  // Key: 0 L, 1 C, 2 R
    int code = 0;         // Key: the key code
    std::string value;    // ClientName: the name
    std::string problem;  // Other, Malformed: why the line is ignored
};

ParsedLine parse_client_line(std::string_view line);

// A decimal integer with an optional sign and nothing else, or nullopt.
std::optional<long long> parse_strict_integer(std::string_view text);

// A number as std::from_chars reads a double (an optional '-', decimal digits with an
// optional point and exponent, "inf" or "nan"), spanning the whole text; nullopt for anything
// else and for a value beyond the double's range.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace torvane::psx_sim
