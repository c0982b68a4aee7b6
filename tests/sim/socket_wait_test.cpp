// SPDX-License-Identifier: MIT
// The TCP transport against a real server on 127.0.0.1, on every socket API (Winsock
// included): quiet periods, the end of a connection from either side, a peer that stops
// reading. A receive that times out must leave the connection fully usable.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/errors.hpp"
#include "loopback_peer.hpp"
#include "sim/connect_failure.hpp"
#include "sim/tcp_socket.hpp"

namespace torvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class SocketWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        socket = TcpSocket::connect("127.0.0.1", peer.port(), nullptr);
        ASSERT_NE(socket, nullptr);
        ASSERT_TRUE(peer.accept(5s));
    }

    // Everything the socket receives until the text is complete or 5 s pass.
    std::string receive_text(std::size_t size) {
        std::string got;
        const auto start = Clock::now();
        char buf[256];
        while (got.size() < size && seconds_since(start) < 5.0) {
            const auto n = socket->receive(buf, sizeof buf);
            if (n && *n == 0) break;
            if (n) got.append(buf, *n);
        }
        return got;
    }

    LoopbackPeer peer;
    std::shared_ptr<TcpSocket> socket;
};

TEST_F(SocketWaitTest, QuietSecondTimesOutThenTheConnectionStillWorksBothWays) {
    char buf[64];
    for (int quiet = 0; quiet < 2; ++quiet) {
        const auto start = Clock::now();
        EXPECT_EQ(socket->receive(buf, sizeof buf), std::nullopt);
        const double waited = seconds_since(start);
        EXPECT_GE(waited, 0.9);
        EXPECT_LT(waited, 5.0);
    }
    peer.send("Qs450=ABC\n");
    EXPECT_EQ(receive_text(10), "Qs450=ABC\n");
    socket->send_all("Qh401=12\n");
    std::string at_peer;
    for (int i = 0; i < 50 && at_peer.size() < 9; ++i) at_peer += peer.receive(100ms);
    EXPECT_EQ(at_peer, "Qh401=12\n");
}

TEST_F(SocketWaitTest, DataArrivingDuringAWaitIsReturnedAtOnce) {
    std::thread later([this] {
        std::this_thread::sleep_for(200ms);
        peer.send("load1\n");
    });
    const auto start = Clock::now();
    const std::string got = receive_text(6);
    later.join();
    EXPECT_EQ(got, "load1\n");
    EXPECT_LT(seconds_since(start), 0.9);
}

TEST_F(SocketWaitTest, PeerClosingEndsTheReceiveWithZero) {
    peer.close_connection();
    char buf[64];
    std::optional<std::size_t> n;
    for (int i = 0; i < 5 && !n; ++i) n = socket->receive(buf, sizeof buf);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 0u);
}

TEST_F(SocketWaitTest, ShutdownFromAnotherThreadEndsAWaitingReceive) {
    auto waiting = std::async(std::launch::async, [this] {
        char buf[64];
        const auto start = Clock::now();
        std::optional<std::size_t> n;
        while (!n && seconds_since(start) < 10.0) n = socket->receive(buf, sizeof buf);
        return std::make_pair(n, seconds_since(start));
    });
    std::this_thread::sleep_for(300ms);
    socket->shutdown();
    const auto [n, waited] = waiting.get();
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 0u);
    EXPECT_LT(waited, 3.0);
    EXPECT_TRUE(peer.wait_for_end(5s));
}

TEST_F(SocketWaitTest, PeerThatStopsReadingTimesOutASend) {
    // Far more than the two systems' socket buffers hold together.
    const std::string big(64u << 20, 'x');
    const auto start = Clock::now();
    try {
        socket->send_all(big);
        FAIL() << "the send did not time out";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    }
    EXPECT_LT(seconds_since(start), 30.0);
}

// The system's own error for a port nobody listens on reaches the log as "refused",
// through the table of the socket API in use.
TEST(ConnectFailureOnThisSystem, AClosedPortIsRefused) {
    int port = 0;
    {
        LoopbackPeer gone;
        port = gone.port();
    }
    try {
        TcpSocket::connect("127.0.0.1", port, nullptr);
        FAIL() << "connected to a closed port";
    } catch (const ConnectError& e) {
        EXPECT_EQ(e.failure(), ConnectFailureKind::refused) << e.what();
    }
}

}  // namespace
}  // namespace torvane::testing
