// SPDX-License-Identifier: MIT
// The simulator link's transport against a real TCP server on 127.0.0.1: connection and
// reconnection, the client-name line, key pacing, raw lines, line splitting and decoding,
// the receive buffer's bound, stopping, and the routing of received lines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>

#include "core/errors.hpp"
#include "fixed_buffer_listener.hpp"
#include "manual_clock.hpp"
#include "psx_test_server.hpp"
#include "sim/reconnect_backoff.hpp"
#include "psx_transport.hpp"
#include "sim_test_fixture.hpp"

namespace torvane::testing {
namespace {

using TransportTest = SimLinkTest;

const std::string CLIENT_NAME_PFP7 = "clientName=Torvane Bridge - PFP7 CPT";
// The last step of a hand-moved clock onto a deadline; a power of two, so the sums are exact.
constexpr double LAST_STEP = 1.0 / 1024;

// Lines from index first on must have left at least 20 ms apart. A line whose arrival is
// stamped late shortens only the one gap after it, so each gap gets a loose bound (an
// unpaced line shows as ~0 ms) and the whole run the tight one.
void expect_paced(const std::vector<PsxTestServer::Line>& lines, std::size_t first) {
    ASSERT_GT(lines.size(), first + 1);
    for (std::size_t i = first + 1; i < lines.size(); ++i)
        EXPECT_GE(seconds_between(lines[i - 1].at, lines[i].at), 0.010) << "line " << i;
    const double span = seconds_between(lines[first].at, lines.back().at);
    EXPECT_GE(span, 0.019 * static_cast<double>(lines.size() - 1 - first));
}

TEST_F(TransportTest, ClientNameLineComesFirstOnEveryConnection) {
    PsxTestServer server;
    auto sender = make_sender(server.port());
    sender->start();
    ASSERT_TRUE(server.wait_for_lines(1, 3s));
    sender->send_code(42);
    ASSERT_TRUE(server.wait_for_lines(2, 3s));
    EXPECT_EQ(server.texts(1), (std::vector<std::string>{CLIENT_NAME_PFP7, "Qh401=42"}));
    EXPECT_TRUE(logs.contains("[PSX] TX#1 -> b'Qh401=42\\n'"));

    // The label is read when the connection is made.
    session.device.label.store("MCDU FO");
    server.drop_client();
    ASSERT_TRUE(server.wait_for_connections(2, 3s));
    ASSERT_TRUE(server.wait_for_lines(3, 3s));
    sender->send_code(-1);
    ASSERT_TRUE(server.wait_for_lines(4, 3s));
    EXPECT_EQ(server.texts(2), (std::vector<std::string>{"clientName=Torvane Bridge - MCDU FO", "Qh401=-1"}));
    EXPECT_TRUE(logs.contains("[PSX RX] disconnected"));
    EXPECT_EQ(logs.count("[PSX] connecting..."), 2);
    EXPECT_EQ(logs.count("[PSX] connected"), 2);
    sender->stop();
}

TEST_F(TransportTest, CodesQueuedWhileServerIsDownAllArriveInOrderAfterItComesUp) {
    PsxTestServer server;
    server.stop_listening();
    auto sender = make_sender(server.port());
    sender->start();
    sender->send_code(1);
    ASSERT_TRUE(logs.wait_for("[PSX] connect error: IOError: connect to 127.0.0.1:", 3s));
    std::this_thread::sleep_for(100ms);  // the send thread has taken code 1 and waits with it
    // Codes behind the held one take the CDU that is active when they are taken.
    ASSERT_TRUE(session.runtime_config.set_active_cdu("C"));
    const std::array<int, 4> more{2, 3, 65, 42};
    sender->send_codes(more);
    EXPECT_TRUE(logs.contains("[PSX] retrying in 0 seconds..."));
    server.listen_again();
    ASSERT_TRUE(server.wait_for_lines(6, 5s));
    EXPECT_EQ(server.texts(), (std::vector<std::string>{CLIENT_NAME_PFP7, "Qh401=1", "Qh402=2", "Qh402=3",
                                                        "Qh402=65", "Qh402=42"}));
    expect_paced(server.lines(), 1);
    sender->stop();
}

TEST_F(TransportTest, BurstOfCodesIsPacedByTheMinimumInterval) {
    PsxTestServer server;
    auto sender = make_sender(server.port(), 0.02);
    sender->start();
    ASSERT_TRUE(server.wait_for_lines(1, 3s));
    const std::array<int, 16> burst{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    sender->send_codes(burst);
    ASSERT_TRUE(server.wait_for_lines(17, 3s));
    const auto lines = server.lines();
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].text, "Qh401=" + std::to_string(burst[i - 1]));
    expect_paced(lines, 1);
    sender->stop();
}

TEST_F(TransportTest, RawLinesGoOutWholeOnlyWhileConnected) {
    PsxTestServer server;
    server.stop_listening();
    auto sender = make_sender(server.port());
    sender->start();
    EXPECT_FALSE(sender->send_raw_psx_line("Qh401=39"));
    server.listen_again();
    ASSERT_TRUE(server.wait_for_lines(1, 5s));
    ASSERT_TRUE(eventually([&] { return sender->is_connected(); }));
    EXPECT_TRUE(sender->send_raw_psx_line("Qh402=-1\n"));
    EXPECT_TRUE(sender->send_raw_psx_line("Qh403=\xC3\xA9" "7"));
    sender->send_code(5);
    ASSERT_TRUE(server.wait_for_lines(4, 3s));
    std::this_thread::sleep_for(100ms);
    // The refused line never goes out later; LF is not doubled; non-ASCII is dropped.
    EXPECT_EQ(server.texts(), (std::vector<std::string>{CLIENT_NAME_PFP7, "Qh402=-1", "Qh403=7", "Qh401=5"}));
    sender->stop();
}

TEST_F(TransportTest, RawLinesAndKeyLinesNeverInterleave) {
    PsxTestServer server;
    auto sender = make_sender(server.port(), 0.0);
    sender->start();
    ASSERT_TRUE(server.wait_for_lines(1, 3s));
    // The client-name line leaves before the connection is installed; a raw line written in
    // between would find no connection and be dropped.
    ASSERT_TRUE(eventually([&] { return sender->is_connected(); }));
    const std::string long_raw = "Qh401=" + std::string(3000, '7');
    std::vector<int> codes(200, 8);
    sender->send_codes(codes);
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) sender->send_raw_psx_line(long_raw);
    });
    writer.join();
    ASSERT_TRUE(server.wait_for_lines(401, 5s));
    for (const auto& t : server.texts()) EXPECT_TRUE(t == CLIENT_NAME_PFP7 || t == "Qh401=8" || t == long_raw) << t.substr(0, 40);
    sender->stop();
}

// The peer stops reading, so a long line's send times out part-way. The connection is shut
// before the write lock is let go: a line written after the failure cannot follow the
// fragment on the wire, where the simulator would read the two as one line.
TEST_F(TransportTest, SendThatTimesOutPartWayLetsNoLineFollowTheFragment) {
    FixedBufferListener listener(4096);
    const auto sock = TcpSocket::connect("127.0.0.1", listener.port(), [] { return false; });
    ASSERT_TRUE(sock);
    const int peer = listener.accept_one();
    ASSERT_GE(peer, 0);

    const std::string long_line = "Qs62=" + std::string(16u << 20, 'X') + "\n";
    EXPECT_THROW(sock->send_all(long_line), IoError);

    // The peer reads again, until the end of the stream (or 3 s of silence).
    std::string arrived;
    std::thread reader([&] {
        timeval tv{};
        tv.tv_sec = 3;
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::recv(peer, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            arrived.append(buffer.data(), static_cast<std::size_t>(n));
        }
    });
    EXPECT_THROW(sock->send_all("Qh401=1\n"), IoError) << "the connection must be shut by the failed send";
    reader.join();
    ::close(peer);
    EXPECT_GT(arrived.size(), 0u);
    EXPECT_LT(arrived.size(), long_line.size()) << "the long line went out only in part";
    EXPECT_EQ(arrived.find("Qh401=1"), std::string::npos) << "a line followed the fragment";
}

TEST_F(TransportTest, ReceivedStreamIsCutDecodedAndRouted) {
    PsxTestServer server;
    auto sender = make_sender(server.port());
    sender->start();
    ASSERT_TRUE(server.wait_for_connections(1, 3s));
    server.send("Qs62=AB");
    std::this_thread::sleep_for(50ms);
    server.send("C\r\n\n\r\r\n\r\nQs63=\xC3");  // split line, CR LF, empty and CR-only lines
    std::this_thread::sleep_for(50ms);
    server.send("\xA9t\xC3\xA9\nQs64=a\xFFz\nQs65=END\n");  // a character split between receives
    ASSERT_TRUE(eventually([&] { return sender->fmc_line(65) == "END"; }));
    EXPECT_EQ(sender->fmc_line(62), "ABC");
    EXPECT_EQ(sender->fmc_line(63), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(sender->fmc_line(64), "a\xEF\xBF\xBDz");
    sender->stop();
}

TEST_F(TransportTest, PartialLineOfALostConnectionIsDropped) {
    PsxTestServer server;
    auto sender = make_sender(server.port());
    sender->start();
    ASSERT_TRUE(server.wait_for_connections(1, 3s));
    server.send("Qs62=FULL\nQs63=HALF\xE2\x82");
    ASSERT_TRUE(eventually([&] { return sender->fmc_line(62) == "FULL"; }));
    std::this_thread::sleep_for(50ms);
    server.drop_client();
    ASSERT_TRUE(server.wait_for_connections(2, 3s));
    server.send("Qs64=NEXT\n");
    ASSERT_TRUE(eventually([&] { return sender->fmc_line(64) == "NEXT"; }));
    EXPECT_EQ(sender->fmc_line(63), "");
    sender->stop();
}

TEST_F(TransportTest, PeerThatNeverSendsLineFeedIsLoggedOnceAndTheLinkSurvives) {
    PsxTestServer server;
    auto sender = make_sender(server.port());
    sender->start();
    ASSERT_TRUE(server.wait_for_connections(1, 3s));
    server.send("Qs62=" + std::string(100000, 'x'));
    server.send(std::string(100000, 'y'));
    server.send("tail\nQs63=OK\n");
    ASSERT_TRUE(eventually([&] { return sender->fmc_line(63) == "OK"; }));
    EXPECT_EQ(sender->fmc_line(62), "");
    EXPECT_EQ(logs.count("[PSX RX] line longer than 65536 bytes"), 1);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(sender->is_connected());
    sender->stop();
}

TEST_F(TransportTest, RoutingTargetErrorRenewsTheConnectionAndKeepsLaterLines) {
    ManualClock clock;
    PsxTestServer server;
    auto sender = make_sender(server.port(), 0.02, 0.2, clock);
    sender->start();
    ASSERT_TRUE(server.wait_for_lines(1, 3s));  // the client-name line: the link took the connection's time
    // The connection has lasted: the only pause before the next one is the receive error's.
    clock.advance(ReconnectBackoff::SHORT_CONNECTION_SECONDS);
    screen.set_failure([] { throw std::runtime_error("boom"); });
    server.send("Qi248=8192\nQs63=AFTER\n");
    ASSERT_TRUE(logs.wait_for("[PSX RX] error: Error: boom", 3s));
    ASSERT_TRUE(clock.wait_for_waits(1)) << "the pause after the error is not on the link's clock";
    EXPECT_EQ(clock.time_left(), PSX_RECEIVE_ERROR_PAUSE_SECONDS);
    clock.advance(PSX_RECEIVE_ERROR_PAUSE_SECONDS - LAST_STEP);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.connections(), 1) << "connected again before the pause was over";
    clock.advance(LAST_STEP);
    ASSERT_TRUE(server.wait_for_connections(2, 4s));
    screen.set_failure(nullptr);
    server.send("Qs64=X\n");
    ASSERT_TRUE(eventually([&] { return sender->fmc_line(64) == "X"; }));
    EXPECT_EQ(sender->fmc_line(63), "AFTER");
    EXPECT_EQ(sender->qi248_state(), 8192);
    sender->stop();
}

// A failed connect is tried again when the retry delay is over on the link's clock, not a
// moment before; meanwhile the link makes no attempt.
TEST_F(TransportTest, FailedConnectIsTriedAgainAfterTheRetryDelayOnTheLinksClock) {
    ManualClock clock;
    PsxTestServer server;
    server.stop_listening();
    auto sender = make_sender(server.port(), 0.02, 30.0, clock);
    sender->start();
    ASSERT_TRUE(logs.wait_for("[PSX] retrying in 30 seconds...", 3s));
    ASSERT_TRUE(clock.wait_for_waits(1)) << "the wait before the next attempt is not on the link's clock";
    EXPECT_EQ(clock.time_left(), 30.0);
    server.listen_again();
    clock.advance(30.0 - LAST_STEP);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.connections(), 0) << "tried again before the retry delay was over";
    EXPECT_EQ(logs.count("[PSX] connect error: "), 1);
    clock.advance(LAST_STEP);
    ASSERT_TRUE(server.wait_for_lines(1, 3s)) << "not tried again once the retry delay was over";
    EXPECT_EQ(server.texts(), (std::vector<std::string>{CLIENT_NAME_PFP7}));
    EXPECT_EQ(logs.count("[PSX] connecting..."), 1) << "one episode";
    sender->stop();
}

TEST_F(TransportTest, StopIsPromptWhileTheServerRefuses) {
    PsxTestServer server;
    server.stop_listening();
    auto sender = make_sender(server.port(), 0.02, 5.0);
    sender->start();
    sender->send_code(1);
    ASSERT_TRUE(logs.wait_for("[PSX] retrying in 5 seconds...", 3s));
    const auto t0 = std::chrono::steady_clock::now();
    sender->stop();
    EXPECT_LT(seconds_between(t0, std::chrono::steady_clock::now()), 1.5);
    EXPECT_FALSE(logs.contains("[PSX] connected"));
}

TEST_F(TransportTest, StopIsPromptWhileAConnectIsUnanswered) {
    // A listener that never accepts and whose queue is full drops further connection
    // requests, so the link's connect stays pending.
    PsxTestServer server(false, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(server.port()));
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(100ms);
    auto sender = make_sender(server.port(), 0.02, 5.0);
    sender->start();
    ASSERT_TRUE(logs.wait_for("[PSX] connecting 127.0.0.1:", 3s));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(logs.contains("[PSX] connected"));
    EXPECT_FALSE(logs.contains("[PSX] connect error"));
    const auto t0 = std::chrono::steady_clock::now();
    sender->stop();
    EXPECT_LT(seconds_between(t0, std::chrono::steady_clock::now()), 1.5);
    for (int fd : fillers) ::close(fd);
}

TEST_F(TransportTest, StopDiscardsQueuedCodesAndEndsPromptly) {
    PsxTestServer server;
    auto sender = make_sender(server.port(), 0.3);
    sender->start();
    ASSERT_TRUE(server.wait_for_lines(1, 3s));
    const std::array<int, 10> codes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    sender->send_codes(codes);
    ASSERT_TRUE(server.wait_for_lines(2, 3s));
    const auto t0 = std::chrono::steady_clock::now();
    sender->stop();
    EXPECT_LT(seconds_between(t0, std::chrono::steady_clock::now()), 1.5);
    std::this_thread::sleep_for(700ms);
    EXPECT_LE(server.texts().size(), 3u);
    EXPECT_FALSE(sender->is_connected());
}

TEST_F(TransportTest, RoutingTableSendsEachLineToItsHandler) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qi86=5\nQi87=6\nQi88=7\nQi90=1\nQi 91 =3\nQi248=8192\nQs62=ABC\nQs63\nQh401=3\nQi89=x\n");
    EXPECT_EQ(lights.words(), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(sender.cdu_blank_value('C'), 1);
    EXPECT_EQ(sender.cdu_blank_value('R'), 3);
    EXPECT_EQ(sender.cdu_blank_value('L'), 0);
    EXPECT_EQ(sender.qi248_state(), 8192);
    EXPECT_EQ(sender.fmc_line(62), "ABC");
    EXPECT_EQ(sender.fmc_line(63), "");

    // After a switch the Center CDU's light word is the one taken.
    ASSERT_TRUE(session.runtime_config.set_active_cdu("C"));
    sender.feed("Qi86=9\nQi87=11\n");
    EXPECT_EQ(lights.words(), (std::vector<std::int64_t>{5, 11}));
}

}  // namespace
}  // namespace torvane::testing
