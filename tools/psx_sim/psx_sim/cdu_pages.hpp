// SPDX-License-Identifier: MIT
#pragma once
// The pages of the emulated CDU: how each is drawn and what its line-select keys do.
// Free functions over CduState; called by CduModel under the server's model lock.

#include "psx_sim/cdu_screen.hpp"
#include "psx_sim/cdu_state.hpp"
#include "psx_sim/key_codes.hpp"

#include <string>

namespace torvane::psx_sim {

// Draws the page (rows 0 to 12); the scratchpad row is drawn by the caller.
void render_page(const CduState& state, CduScreen& screen);
// Acts on a line-select key on the current page.
void select_line(CduState& state, LineSelect lsk);
// The page a mode key (MENU, INIT REF, RTE, LEGS, ...) shows, if the code is one.
std::optional<Page> page_for_key(int code);
// The title shown in row 0 (without page numbers).
std::string page_title(const CduState& state);

}  // namespace torvane::psx_sim
