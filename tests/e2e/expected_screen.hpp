// SPDX-License-Identifier: MIT
#pragma once
// What the panel must show for a simulator screen: the cells that the bridge draws from the
// simulator's text rows (24 characters and 24 size marks) and colour rows, written in the
// virtual panel's screen-dump form so that the two can be compared row by row.

#include <array>
#include <string>

#include "control/panel_control.hpp"

namespace torvane::e2e {

// colour_rows empty (all 14 "") means no colours are used: every cell takes `cdu_colour`.
vpanel::ScreenDump expected_dump(const std::array<std::string, 14>& text_rows,
                                 const std::array<std::string, 14>& colour_rows, char cdu_colour);

// An empty text when the two agree; otherwise the first rows that differ, both sides shown.
std::string dump_difference(const vpanel::ScreenDump& expected, const vpanel::ScreenDump& actual);

}  // namespace torvane::e2e
