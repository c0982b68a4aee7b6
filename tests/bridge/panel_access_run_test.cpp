// SPDX-License-Identifier: MIT
// A run whose panel refuses to open for lack of permission, run after run as the supervisor
// retries it: the user reads one plain explanation naming the udev rule, not a bare error
// every 3 s.
#include "bridge_fixture.hpp"
#include "panel/panel_access.hpp"

namespace torvane::testing {
namespace {

class DeniedBackend : public MemoryHidBackend {
public:
    std::shared_ptr<HidDevice> open_path(const std::string& path) override {
        throw HidAccessDeniedError("no permission to open HID device " + path + ": Permission denied");
    }
};

class PanelAccessRunTest : public BridgeFixture {};

TEST_F(PanelAccessRunTest, RepeatedRunsExplainTheMissingPermissionOnce) {
    DeniedBackend denied;
    denied.plug(0xBB37);
    options.hid_backend = &denied;
    options.panel_access->note_opened();
    // The first run pauses before it ends as a lost panel; the next runs are stopped, so
    // they return without their pause.
    use_manual_clock();
    start_run_thread();
    ASSERT_TRUE(clock.wait_for_subscriptions(1, 5s)) << "the first run is not pausing";
    clock.advance(3.0);
    ASSERT_TRUE(wait_run_ended(5s));
    EXPECT_EQ(outcome(), RunOutcome::panel_lost);
    stop.request_stop();
    for (int run = 1; run < 3; ++run) EXPECT_EQ(run_here(), RunOutcome::stopped);
    EXPECT_EQ(logs.count("[HID] no permission to open the CDU ("), 1);
    EXPECT_TRUE(logs.contains(std::string(panel_access_hint())));
    EXPECT_EQ(logs.count("[HID] could not open the CDU"), 0);
    EXPECT_EQ(logs.count("[HID] still no permission to open the CDU"), 2);
    EXPECT_FALSE(logs.contains("[END]"));
}

}  // namespace
}  // namespace torvane::testing
