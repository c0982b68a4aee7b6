// SPDX-License-Identifier: MIT
// The text and the colour of every panel and simulator state, as the window shows them.
#include <gtest/gtest.h>

#include "core/bridge_status.hpp"

namespace torvane {
namespace {

// Each case pairs one panel status with the exact text and tone the window must show; a Waiting
// status with an empty name uses the generic WINCTRL CDU wording, while a named one is quoted as
// given.
TEST(BridgeStatusText, EveryPanelState) {
    struct Case {
        PanelStatus status;
        const char* text;
        StatusTone tone;
    };
    const Case cases[] = {
        {{PanelState::Waiting, ""}, "Panel: waiting for a WINCTRL CDU", StatusTone::Pending},
        {{PanelState::Waiting, "PFP7 CPT"}, "Panel: waiting for PFP7 CPT", StatusTone::Pending},
        {{PanelState::InUse, "MCDU OBS"}, "Panel: MCDU OBS, in use by another program", StatusTone::Bad},
        {{PanelState::Connected, "PFP4 FO"}, "Panel: PFP4 FO, connected", StatusTone::Good},
    };
    // SCOPED_TRACE labels a failure with the expected text, so a mismatch points at its row in the
    // table and not only at the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(panel_status_text(c.status), c.text);
        EXPECT_EQ(panel_status_tone(c.status), c.tone);
    }
}

// NotAnswering appears twice to show that the detail is added in parentheses only when it is not
// empty; among these cases Idle, which has no address, is the one with tone Off.
TEST(BridgeStatusText, EverySimulatorState) {
    struct Case {
        LinkStatus status;
        const char* text;
        StatusTone tone;
    };
    const Case cases[] = {
        {{LinkState::Idle, "", ""}, "Simulator: waits for the panel", StatusTone::Off},
        {{LinkState::Connecting, "127.0.0.1:10747", ""}, "Simulator 127.0.0.1:10747: connecting...",
         StatusTone::Pending},
        {{LinkState::Connected, "10.0.0.2:10747", ""}, "Simulator 10.0.0.2:10747: connected", StatusTone::Good},
        {{LinkState::NotAnswering, "psx.local:10747", "connection refused"},
         "Simulator psx.local:10747: not answering (connection refused)", StatusTone::Bad},
        {{LinkState::NotAnswering, "psx.local:10747", ""}, "Simulator psx.local:10747: not answering",
         StatusTone::Bad},
        {{LinkState::Lost, "127.0.0.1:10747", ""}, "Simulator 127.0.0.1:10747: lost, reconnecting...",
         StatusTone::Bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(link_status_text(c.status), c.text);
        EXPECT_EQ(link_status_tone(c.status), c.tone);
    }
}

}  // namespace
}  // namespace torvane
