// SPDX-License-Identifier: MIT
#pragma once
// Text helpers of the simulator link: reading the protocol's integers and the byte-literal
// form of a sent line (the general ones are core/text.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// A decimal integer with blanks around it and an optional sign ("  -12 "); nullopt for
// anything else, and for values beyond 64 bits (text::read_whole_number's reading).
std::optional<std::int64_t> parse_psx_int(std::string_view text);

// The value after the first "=" of a line, read as an integer.
std::optional<std::int64_t> parse_line_value(std::string_view line);

// The bytes as a Python-style byte literal: b'Qh401=42\n'.
std::string byte_literal(std::string_view bytes);

// The text with every byte outside ASCII dropped (whole multi-byte characters go).
std::string ascii_only(std::string_view text);

}  // namespace torvane
