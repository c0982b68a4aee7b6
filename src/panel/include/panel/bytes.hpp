// SPDX-License-Identifier: MIT
#pragma once
// The byte strings that travel to the panel: display commands, frame streams, reports.

#include <cstdint>
#include <vector>

namespace torvane {

using Bytes = std::vector<std::uint8_t>;

}  // namespace torvane
