// SPDX-License-Identifier: MIT
#pragma once
// The name of the system the program was built for, as a pilot calls it ("Linux",
// "macOS", "Windows"), for hints that tell where to look. One file per system.

#include <string_view>

namespace torvane {

std::string_view system_name();

}  // namespace torvane
