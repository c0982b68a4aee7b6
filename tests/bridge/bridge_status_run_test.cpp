// SPDX-License-Identifier: MIT
// What a bridge run tells the window: the panel it opened, and the simulator link's state
// with the address from the settings file.
#include <mutex>

#include "bridge_fixture.hpp"
#include "eventually.hpp"
#include "core/window_port.hpp"

namespace torvane::testing {
namespace {

class RecordingWindow : public WindowPort {
public:
    void set_psx_sender(std::shared_ptr<CduLink>) override {}
    void panel_status_changed(const PanelStatus& s) override {
        std::lock_guard lk(m_);
        panels_.push_back(s);
    }
    void link_status_changed(const LinkStatus& s) override {
        std::lock_guard lk(m_);
        links_.push_back(s);
    }
    std::vector<PanelStatus> panels() {
        std::lock_guard lk(m_);
        return panels_;
    }
    std::vector<LinkStatus> links() {
        std::lock_guard lk(m_);
        return links_;
    }

private:
    std::mutex m_;
    std::vector<PanelStatus> panels_;
    std::vector<LinkStatus> links_;
};

class BridgeStatusRunTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        session.window.store(&window);
    }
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
    ASSERT_TRUE(eventually([&] { return !window.links().empty() && window.links().back().state == LinkState::Connected; }));
    EXPECT_EQ(window.panels(), (std::vector<PanelStatus>{{PanelState::Connected, "PFP7 CPT"}}));
    EXPECT_EQ(window.links().front(), (LinkStatus{LinkState::Connecting, address, ""}));
    EXPECT_EQ(window.links().back(), (LinkStatus{LinkState::Connected, address, ""}));

    server.drop_client();
    ASSERT_TRUE(server.wait_for_connections(2, 10s));
    ASSERT_TRUE(eventually([&] {
        const auto links = window.links();
        return links.size() >= 4 && links[2].state == LinkState::Lost && links.back().state == LinkState::Connected;
    })) << window.links().size() << " link states";
}

}  // namespace
}  // namespace torvane::testing
