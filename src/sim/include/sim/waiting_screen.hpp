// SPDX-License-Identifier: MIT
#pragma once
// The panel's screen while the simulator cannot be reached: what the panel is waiting for
// and the address it tries, so a pilot sees at the panel why it shows no page. Pure.

#include <string>
#include <vector>

#include "sim/link_status.hpp"

namespace torvane {

// How long the link may be without a connection before the panel shows the waiting
// screen: a short drop changes nothing on the panel.
inline constexpr double WAITING_SCREEN_AFTER_SECONDS = 3.0;

// 14 rows of at most 24 characters, in capitals (the panel's font draws some small letters
// as symbols). A host name too long for one row continues on the next two; the 14th row is
// left free for the brightness bar.
std::vector<std::string> waiting_screen_rows(const SimulatorAddress& address);

}  // namespace torvane
