// SPDX-License-Identifier: MIT
#pragma once
// A strict RFC 4648 base64 decoder.

#include <string_view>

#include "panel/bytes.hpp"

namespace torvane {

// White space is removed first. Any other character outside the alphabet, a length that
// is not a multiple of four, or padding anywhere but at the end (at most two "=") is
// refused with InvalidValueError.
Bytes decode_base64_strict(std::string_view text);

}  // namespace torvane
