// SPDX-License-Identifier: MIT
// What a bridge run tells the window: the panel it opened, and the simulator link's state
// with the address from the settings file.
#include "bridge_fixture.hpp"
#include "eventually.hpp"
#include "recording_window.hpp"

namespace torvane::testing {
namespace {

// Attaches a RecordingWindow to the session so the test can read back every panel and link status
// the run reports to the window.
class BridgeStatusRunTest : public BridgeFixture {
protected:
    // The fixture is set up first, then the window pointer is stored, so the run started later in
    // the test reports to this window.
    void SetUp() override {
        BridgeFixture::SetUp();
        session.window.store(&window);
    }
    // The fixture is torn down before the pointer is cleared, so the window stays attached until
    // the run has finished with it.
    void TearDown() override {
        BridgeFixture::TearDown();
        session.window.store(nullptr);
    }
    RecordingWindow window;
};

TEST_F(BridgeStatusRunTest, TheOpenedPanelAndTheLinksStatesReachTheWindow) {
    write_settings("PID = BB37\nDID = 33BB\n");
    start_run();
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    // Waits until the last link state is Connected before checking the first and last states the
    // window saw.
    ASSERT_TRUE(eventually([&] { return !window.links().empty() && window.links().back().state == LinkState::Connected; }));
    EXPECT_EQ(window.panels(), (std::vector<PanelStatus>{{PanelState::Connected, "PFP7 CPT"}}));
    EXPECT_EQ(window.links().front(), (LinkStatus{LinkState::Connecting, address, ""}));
    EXPECT_EQ(window.links().back(), (LinkStatus{LinkState::Connected, address, ""}));

    // After the dropped client reconnects, the window must have seen at least four link states:
    // Connecting, Connected, Lost at index 2, and a final Connected.
    server.drop_client();
    ASSERT_TRUE(server.wait_for_connections(2, 10s));
    ASSERT_TRUE(eventually([&] {
        const auto links = window.links();
        return links.size() >= 4 && links[2].state == LinkState::Lost && links.back().state == LinkState::Connected;
    })) << window.links().size() << " link states";
}

}  // namespace
}  // namespace torvane::testing
