// SPDX-License-Identifier: MIT
// The link's state as the window hears it: connecting, connected, lost (and still lost
// while it reconnects), not answering with the connect error, and nothing while stopping.
#include <mutex>
#include <vector>

#include "psx_test_server.hpp"
#include "sim/link_status.hpp"
#include "sim_test_fixture.hpp"

namespace torvane::testing {
namespace {

// Records every status the link reports, turned into the window's form, so each test can check the
// sequence the window would have shown.
class LinkStatusTest : public SimLinkTest {
protected:
    // The connecting status is pushed before the listener is set, so seen() starts with it even if
    // the link's first report comes later.
    std::unique_ptr<SenderProbe> make_link(int port) {
        auto link = make_sender(port, 0.02, 0.05);
        // The listener hears changes; a link starts connecting to its address.
        seen_.push_back(window_link_status(
            SimulatorLinkStatus{SimulatorLinkStatus::State::connecting, {"127.0.0.1", port}, std::nullopt}));
        // Appends under m_, the lock seen() also takes, because the listener may be called while
        // the test thread is reading.
        link->set_status_listener([this](const SimulatorLinkStatus& s) {
            std::lock_guard lk(m_);
            seen_.push_back(window_link_status(s));
        });
        return link;
    }
    // Returns a copy, so callers can iterate without holding m_ while the listener keeps
    // appending.
    std::vector<LinkStatus> seen() {
        std::lock_guard lk(m_);
        return seen_;
    }
    // Drops only adjacent repeats: Connecting, Connected, Connected, Lost, Connected gives
    // Connecting, Connected, Lost, Connected, so a state that comes back after another is kept.
    std::vector<LinkState> states() {
        std::vector<LinkState> out;
        for (const LinkStatus& s : seen())
            if (out.empty() || out.back() != s.state) out.push_back(s.state);
        return out;
    }
    // False while nothing has been seen, so eventually() keeps polling instead of reading back()
    // of an empty vector.
    bool last_is(LinkState state) {
        const auto all = seen();
        return !all.empty() && all.back().state == state;
    }

    std::mutex m_;
    std::vector<LinkStatus> seen_;
};

// The expected sequence has no Connecting between Lost and the second Connected, so a reconnect
// after a loss reports only Lost until it succeeds.
TEST_F(LinkStatusTest, ConnectsLosesAndReconnectsWithoutClaimingToConnectAfresh) {
    PsxTestServer server;
    auto link = make_link(server.port());
    link->start();
    ASSERT_TRUE(eventually([&] { return last_is(LinkState::Connected); }));
    server.drop_client();
    // Waiting for the second accepted connection makes sure the final Connected belongs to the
    // reconnect and not to the first connection.
    ASSERT_TRUE(eventually([&] { return server.connections() == 2 && last_is(LinkState::Connected); }));
    link->stop();
    EXPECT_EQ(states(), (std::vector<LinkState>{LinkState::Connecting, LinkState::Connected, LinkState::Lost,
                                                LinkState::Connected}));
    // Every status, including the seeded one, carries the address formatted as host:port.
    for (const LinkStatus& s : seen()) EXPECT_EQ(s.address, "127.0.0.1:" + std::to_string(server.port()));
}

TEST_F(LinkStatusTest, ARefusedConnectIsNotAnsweringWithTheReason) {
    PsxTestServer server;
    const int port = server.port();
    server.stop_listening();
    auto link = make_link(port);
    link->start();
    ASSERT_TRUE(eventually([&] { return last_is(LinkState::NotAnswering); }));
    const LinkStatus failed = seen().back();
    EXPECT_NE(failed.reason.find("refused"), std::string::npos) << failed.reason;
    EXPECT_EQ(seen().front().state, LinkState::Connecting);
    server.listen_again();
    EXPECT_TRUE(eventually([&] { return last_is(LinkState::Connected); }));
    link->stop();
}

TEST_F(LinkStatusTest, StoppingIsNotALoss) {
    PsxTestServer server;
    auto link = make_link(server.port());
    link->start();
    ASSERT_TRUE(eventually([&] { return last_is(LinkState::Connected); }));
    // Stopping adds no status after Connected, so the last entry stays Connected instead of
    // becoming Lost.
    link->stop();
    EXPECT_EQ(seen().back().state, LinkState::Connected);
}

// What the window shows for each of the link's states: the address, and for a failed
// connect the log line's words (the system's error when the kind is not known).
TEST(WindowLinkStatus, EachStateWithItsAddressAndReason) {
    using State = SimulatorLinkStatus::State;
    const SimulatorAddress at{"sim.local", 10747};
    // Only the kind changes between cases; the detail text is the same each time and appears in
    // the window's reason only for the other kind.
    const auto failure = [&](ConnectFailureKind kind) {
        return ConnectFailure{at, kind, "IOError: connect: Permission denied (13)", 5.0};
    };
    const struct {
        SimulatorLinkStatus in;
        LinkStatus out;
    } cases[] = {
        {{State::connecting, at, std::nullopt}, {LinkState::Connecting, "sim.local:10747", ""}},
        {{State::connected, at, std::nullopt}, {LinkState::Connected, "sim.local:10747", ""}},
        {{State::lost, at, std::nullopt}, {LinkState::Lost, "sim.local:10747", ""}},
        {{State::not_answering, at, failure(ConnectFailureKind::refused)},
         {LinkState::NotAnswering, "sim.local:10747", "connection refused"}},
        {{State::not_answering, at, failure(ConnectFailureKind::name_not_found)},
         {LinkState::NotAnswering, "sim.local:10747", "name not found"}},
        {{State::not_answering, at, failure(ConnectFailureKind::other)},
         {LinkState::NotAnswering, "sim.local:10747", "failed (IOError: connect: Permission denied (13))"}},
    };
    // On a mismatch the expected status is printed as its window text, which is easier to read
    // than the raw fields.
    for (const auto& c : cases) EXPECT_EQ(window_link_status(c.in), c.out) << link_status_text(c.out);
}

}  // namespace
}  // namespace torvane::testing
