// SPDX-License-Identifier: MIT
#pragma once
// Standard-alphabet base64 (RFC 4648) for the font payload file: wrapped output, strict input.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::fontgen {

// Encodes with padding where the length needs it and breaks the text into lines of
// `line_length` characters, each ending in "\n".
std::string base64_encode_lines(const std::vector<std::uint8_t>& bytes, std::size_t line_length);

// Ignores white space; throws std::invalid_argument on a character outside the alphabet,
// misplaced or wrong padding, or a dangling single character.
std::vector<std::uint8_t> base64_decode_strict(std::string_view text);

}  // namespace torvane::fontgen
