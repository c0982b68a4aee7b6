// SPDX-License-Identifier: MIT
#pragma once
// hidapi reports its strings as wide text; the program speaks UTF-8.

#include <string>

namespace torvane {

// UTF-8 of a wide string (UTF-32 where wchar_t is 32 bits, UTF-16 where it is 16).
// nullptr gives "". Unpaired surrogates become U+FFFD.
std::string wide_to_utf8(const wchar_t* text);

}  // namespace torvane
