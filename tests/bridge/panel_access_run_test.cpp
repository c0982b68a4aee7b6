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
    ScopedHidBackend use(denied);
    note_panel_opened();
    for (int run = 0; run < 3; ++run) bridge_main(options);
    EXPECT_EQ(logs.count("[HID] no permission to open the CDU ("), 1);
    EXPECT_TRUE(logs.contains(std::string(panel_access_hint())));
    EXPECT_EQ(logs.count("[HID] could not open the CDU"), 0);
    EXPECT_EQ(logs.count("[HID] still no permission to open the CDU"), 2);
    EXPECT_FALSE(logs.contains("[END]"));
}

}  // namespace
}  // namespace torvane::testing
