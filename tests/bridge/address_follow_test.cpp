// SPDX-License-Identifier: MIT
// A running link follows the simulator address the user saves: at once, and also when the
// save came between the run's start and the moment the link began to listen.
#include <gmock/gmock.h>

#include "bridge/address_follow.hpp"
#include "bridge_fixture.hpp"
#include "recording_outputs.hpp"
#include "sim/psx_sender.hpp"

namespace torvane::testing {
namespace {

class AddressFollowTest : public BridgeFixture {};

TEST_F(AddressFollowTest, ASavedAddressMovesTheRunningLinkAtOnce) {
    start_run();
    if (HasFatalFailure()) return;
    PsxTestServer other;
    const AddressSaveResult saved = session.settings.set_simulator_address("127.0.0.1", std::to_string(other.port()));
    ASSERT_EQ(saved.outcome, AddressSaveResult::Outcome::saved);
    EXPECT_TRUE(other.wait_for_lines(1, 10s)) << "the link did not move to the saved address";
    EXPECT_TRUE(logs.contains("[PSX] simulator address is now 127.0.0.1:" + std::to_string(other.port())));

    // A refused address is not handed on: the link stays where it is.
    const int connections = other.connections();
    EXPECT_EQ(session.settings.set_simulator_address("127.0.0.1", "0").outcome, AddressSaveResult::Outcome::refused);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(other.connections(), connections);
    stop_run();
}

// The run reads its address, then a save lands, then the link subscribes: the link must
// still end up at the saved address, not the one it started with.
TEST_F(AddressFollowTest, ASaveBeforeTheLinkListensIsNotMissed) {
    PsxTestServer other;
    RecordingScreen screen;
    RecordingLights lights;
    PsxSender link(session, "127.0.0.1", server.port(), &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    link.set_connect_retry_delay(0.2);
    const SimulatorEndpoint started_with = session.settings.values().simulator;
    ASSERT_EQ(session.settings.set_simulator_address("127.0.0.1", std::to_string(other.port())).outcome,
              AddressSaveResult::Outcome::saved);
    link.start();
    SettingsModel::Subscription following = follow_simulator_address(session, link, started_with);
    EXPECT_TRUE(other.wait_for_lines(1, 10s)) << "the save made before the subscription was missed";

    // Once the subscription has ended the link hears nothing more.
    following.reset();
    PsxTestServer third;
    ASSERT_EQ(session.settings.set_simulator_address("127.0.0.1", std::to_string(third.port())).outcome,
              AddressSaveResult::Outcome::saved);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(third.connections(), 0);
    link.stop();
}

}  // namespace
}  // namespace torvane::testing
