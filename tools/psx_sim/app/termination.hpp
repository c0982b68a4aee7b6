// SPDX-License-Identifier: MIT
#pragma once
// Ending the emulator from Ctrl+C, a termination signal or the "quit" command.

namespace torvane::psx_sim {

// Call first in main, before any thread starts, so that every thread inherits it.
void prepare_termination_wait();
// Returns once termination was asked for. Main thread only.
void wait_for_termination();
// Asks for termination from any thread.
void request_termination();

}  // namespace torvane::psx_sim
