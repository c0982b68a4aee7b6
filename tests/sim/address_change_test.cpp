// SPDX-License-Identifier: MIT
// The simulator's address while the link runs: one plain line when it cannot be reached
// (then silence until something changes), and a new address taken at once, whether the
// link is connected or still trying the old one.
#include <mutex>
#include <vector>

#include "manual_clock.hpp"
#include "psx_test_server.hpp"
#include "sim_test_fixture.hpp"

namespace torvane::testing {
namespace {

class AddressChangeTest : public SimLinkTest {
protected:
    // The port of a server that is gone: connects to it are refused.
    static int closed_port() {
        PsxTestServer gone;
        const int port = gone.port();
        gone.stop_listening();
        return port;
    }
    static std::string refused_line(int port, const std::string& retry) {
        return "[PSX] cannot reach the simulator at 127.0.0.1:" + std::to_string(port) +
               ": connection refused; trying again every " + retry + " s";
    }
    bool client_name_on(const PsxTestServer& server, int connection = 0) {
        return server.wait_for(
            [connection](const std::vector<PsxTestServer::Line>& lines) {
                for (const auto& l : lines)
                    if (l.text.rfind("clientName=", 0) == 0 && (connection == 0 || l.connection == connection))
                        return true;
                return false;
            },
            5s);
    }
    // Every status the link reported, in order.
    std::vector<SimulatorLinkStatus> statuses() {
        std::lock_guard lk(status_mutex_);
        return statuses_;
    }
    void record_statuses(PsxSender& link) {
        link.set_status_listener([this](const SimulatorLinkStatus& s) {
            std::lock_guard lk(status_mutex_);
            statuses_.push_back(s);
        });
    }

    std::mutex status_mutex_;
    std::vector<SimulatorLinkStatus> statuses_;
};

TEST_F(AddressChangeTest, AFailedConnectIsSaidOnceWithItsReasonUntilTheStateChanges) {
    ManualClock clock;
    // The link's waits between attempts end only as the clock moves.
    const auto moving_the_clock = [&clock](auto until) {
        return eventually([&] {
            clock.advance(0.05);
            return until();
        }, 5s);
    };
    PsxTestServer server;
    server.stop_listening();
    auto link = make_sender(server.port(), 0.02, 0.05, clock);
    record_statuses(*link);
    link->start();
    // Many attempts, one normal line.
    ASSERT_TRUE(moving_the_clock([&] { return logs.count("[PSX] connect error: ") >= 5; }));
    EXPECT_EQ(logs.count(refused_line(server.port(), "0.05")), 1);
    EXPECT_EQ(logs.count("[PSX] connecting..."), 1) << "the line stays as it was";

    // Connected, then lost: a new episode says it again, once, as a normal line (debug
    // logging off now).
    server.listen_again();
    ASSERT_TRUE(moving_the_clock([&] { return server.connections() >= 1; }));
    ASSERT_TRUE(client_name_on(server));
    session.status.set_debug(false);
    server.stop_listening();
    ASSERT_TRUE(moving_the_clock([&] { return logs.count(refused_line(server.port(), "0.05")) == 2; }));
    // Several more attempts, each after a wait on the clock.
    const int waits = clock.waits_begun();
    ASSERT_TRUE(moving_the_clock([&] { return clock.waits_begun() >= waits + 5; }));
    EXPECT_EQ(logs.count(refused_line(server.port(), "0.05")), 2);
    link->stop();

    // The status a display shows, as plain values.
    const auto seen = statuses();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].state, SimulatorLinkStatus::State::not_answering);
    ASSERT_TRUE(seen[0].failure);
    EXPECT_EQ(seen[0].failure->kind, ConnectFailureKind::refused);
    EXPECT_EQ(seen[0].failure->address, (SimulatorAddress{"127.0.0.1", server.port()}));
    EXPECT_DOUBLE_EQ(seen[0].failure->retry_seconds, 0.05);
    EXPECT_EQ(seen[1].state, SimulatorLinkStatus::State::connected);
    EXPECT_EQ(seen[2].state, SimulatorLinkStatus::State::lost);
    EXPECT_EQ(seen[3].state, SimulatorLinkStatus::State::not_answering);
}

TEST_F(AddressChangeTest, ANewAddressWhileConnectedMovesTheLinkAtOnce) {
    PsxTestServer first;
    PsxTestServer second;
    auto link = make_sender(first.port(), 0.02, 5.0);
    link->start();
    ASSERT_TRUE(client_name_on(first));

    EXPECT_FALSE(link->set_simulator_address("127.0.0.1", first.port())) << "the address in use";
    EXPECT_TRUE(link->set_simulator_address("127.0.0.1", second.port()));
    ASSERT_TRUE(client_name_on(second, 1)) << "the link did not move to the second simulator";
    EXPECT_TRUE(eventually([&] { return !first.client_connected(); }, 3s)) << "the old connection stays open";
    EXPECT_TRUE(logs.contains("[PSX] simulator address is now 127.0.0.1:" + std::to_string(second.port()) +
                              "; reconnecting"));
    EXPECT_EQ(first.connections(), 1) << "the old simulator was connected to again";

    // Keys go to the new simulator.
    link->send_code(42);
    ASSERT_TRUE(second.wait_for_lines(2, 3s));
    EXPECT_EQ(second.texts().back(), "Qh401=42");
    for (const std::string& t : first.texts()) EXPECT_NE(t, "Qh401=42");
    link->stop();
}

TEST_F(AddressChangeTest, ANewAddressEndsTheWaitBeforeTheNextAttempt) {
    // A clock that never moves: only the new address can end the wait.
    ManualClock clock;
    PsxTestServer target;
    // A long retry delay: the link must not sit it out once told of a new address.
    auto link = make_sender(closed_port(), 0.02, 30.0, clock);
    link->start();
    ASSERT_TRUE(logs.wait_for("[PSX] cannot reach the simulator at", 5s));
    ASSERT_TRUE(clock.wait_for_waits(1)) << "the link is not waiting on its clock";
    const auto before = std::chrono::steady_clock::now();
    link->set_simulator_address("127.0.0.1", target.port());
    ASSERT_TRUE(client_name_on(target));
    EXPECT_LT(seconds_between(before, std::chrono::steady_clock::now()), 5.0);
    EXPECT_EQ(logs.count("[PSX] connecting..."), 2) << "a new address starts a new episode";
    link->stop();
}

TEST_F(AddressChangeTest, ANewUnreachableAddressIsReportedWithItsOwnLine) {
    PsxTestServer first;
    auto link = make_sender(first.port(), 0.02, 0.05);
    link->start();
    ASSERT_TRUE(client_name_on(first));
    const int gone = closed_port();
    link->set_simulator_address("127.0.0.1", gone);
    ASSERT_TRUE(logs.wait_for(refused_line(gone, "0.05"), 5s));
    // The status ends on the new address, whatever order the old connection's end and the
    // new address's first failure were reported in.
    EXPECT_TRUE(eventually([&] { return link->status().state == SimulatorLinkStatus::State::not_answering; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(link->status().state, SimulatorLinkStatus::State::not_answering);
    EXPECT_EQ(link->status().address, (SimulatorAddress{"127.0.0.1", gone}));
    link->stop();
}

}  // namespace
}  // namespace torvane::testing
