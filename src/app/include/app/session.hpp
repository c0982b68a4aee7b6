// SPDX-License-Identifier: MIT
#pragma once
// The session: what one program, or one test, runs the bridge with. main builds one and
// hands it by reference to the window and the supervisor; a test builds its own, and two
// sessions in one process do not see each other's stop.
// Threads: each member says which threads call it; the session itself is never replaced.

#include "app/bridge_control.hpp"

namespace torvane {

struct Session {
    // BRIDGE_CONTROL: the supervisor's stop source and why it was raised.
    BridgeControl bridge_control;
};

}  // namespace torvane
