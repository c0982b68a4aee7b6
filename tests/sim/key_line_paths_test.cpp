// SPDX-License-Identifier: MIT
// The two ways of a key line: written at once by the caller of send_code, or queued for the
// paced send thread. The link is never started: the test thread connects it and presses the
// keys, and the send thread runs only where a case starts it, so a line on the wire before
// that was written by the caller. Pacing runs on a clock moved by hand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "fixed_buffer_listener.hpp"
#include "manual_clock.hpp"
#include "psx_test_server.hpp"
#include "sim_test_fixture.hpp"

namespace torvane::testing {
namespace {

const std::string CLIENT_NAME = "clientName=Torvane Bridge - PFP7 CPT";
constexpr double INTERVAL = 0.02;

class KeyLinePathsTest : public SimLinkTest {
public:
    void SetUp() override {
        SimLinkTest::SetUp();
        sender = std::make_unique<SenderProbe>(session, "127.0.0.1", server.port(), &screen, &lights, INTERVAL, clock);
        sender->set_connect_retry_delay(0.2);
    }
    void TearDown() override {
        sender->stop();
        if (tx.joinable()) tx.join();
        sender.reset();
        SimLinkTest::TearDown();
    }

    void connect() {
        const std::size_t before = server.lines().size();
        ASSERT_TRUE(sender->connect_once());
        ASSERT_TRUE(server.wait_for_lines(before + 1, 3s));  // the client-name line
    }
    void start_send_thread() {
        tx = std::thread([this] { sender->run_send_loop(); });
    }
    // Lines that reach the server within a moment; a line still queued never does.
    std::vector<std::string> settled_texts() {
        std::this_thread::sleep_for(100ms);
        return server.texts();
    }
    std::vector<std::string> texts_when(std::size_t count) {
        EXPECT_TRUE(server.wait_for_lines(count, 3s)) << "only " << server.lines().size() << " lines";
        return server.texts();
    }
    // The send thread has nothing left to write: the time of its last line is recorded, so
    // the clock may move on.
    void until_nothing_owed() { ASSERT_TRUE(eventually([this] { return sender->codes_owed() == 0; })); }
    // Moves the clock an interval at a time until the send thread owes nothing more.
    void drive_clock_until_delivered() {
        ASSERT_TRUE(eventually([this] {
            clock.advance(INTERVAL);
            return sender->codes_owed() == 0;
        }));
    }

    ManualClock clock;
    PsxTestServer server;
    std::unique_ptr<SenderProbe> sender;
    std::thread tx;
};

using Texts = std::vector<std::string>;

// Each case presses key 9 after a history, checks whether its line went out at once, then
// lets the send thread run and the clock move, and checks what finally went out, in order.
struct DecisionCase {
    const char* name;
    void (*history)(KeyLinePathsTest&);
    Texts at_once;  // on the wire before the send thread runs
    Texts finally;
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

void connected(KeyLinePathsTest& t) { t.connect(); }

void previous_line(KeyLinePathsTest& t, double seconds_ago) {
    t.connect();
    const std::size_t before = t.server.lines().size();
    t.sender->send_code(1);
    // Arrived: a connection made after this one must not overtake it at the server.
    ASSERT_TRUE(t.server.wait_for_lines(before + 1, 3s));
    t.clock.advance(seconds_ago);
}

const DecisionCase DECISION_CASES[] = {
    {"NothingSentYet", connected, {CLIENT_NAME, "Qh401=9"}, {CLIENT_NAME, "Qh401=9"}},
    {"PreviousLineAFullIntervalAgo", [](KeyLinePathsTest& t) { previous_line(t, INTERVAL); },
     {CLIENT_NAME, "Qh401=1", "Qh401=9"}, {CLIENT_NAME, "Qh401=1", "Qh401=9"}},
    {"PreviousLineLessThanAnIntervalAgo", [](KeyLinePathsTest& t) { previous_line(t, 0.019); },
     {CLIENT_NAME, "Qh401=1"}, {CLIENT_NAME, "Qh401=1", "Qh401=9"}},
    // Code 2 waits for the pacing; long after, 9 still may not pass it.
    {"CodeStillQueued",
     [](KeyLinePathsTest& t) {
         previous_line(t, 0.005);
         t.sender->send_code(2);
         t.clock.advance(1.0);
     },
     {CLIENT_NAME, "Qh401=1"}, {CLIENT_NAME, "Qh401=1", "Qh401=2", "Qh401=9"}},
    // The connection is gone when 2 is pressed and back when 9 is: 2 is owed to the send
    // thread, which goes first.
    {"CodeOwedFromALostConnection",
     [](KeyLinePathsTest& t) {
         previous_line(t, 1.0);
         t.sender->close_connection();
         t.sender->send_code(2);
         t.connect();
     },
     {CLIENT_NAME, "Qh401=1", CLIENT_NAME}, {CLIENT_NAME, "Qh401=1", CLIENT_NAME, "Qh401=2", "Qh401=9"}},
    {"NotConnected", [](KeyLinePathsTest&) {}, {}, {CLIENT_NAME, "Qh401=9"}},
};

class KeyLineDecision : public KeyLinePathsTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(KeyLineDecision, KeyGoesOutAtOnceOnlyWhenNothingIsOwedAndThePacingAllows) {
    const DecisionCase& c = GetParam();
    c.history(*this);
    sender->send_code(9);
    EXPECT_EQ(settled_texts(), c.at_once);

    start_send_thread();
    drive_clock_until_delivered();
    EXPECT_EQ(texts_when(c.finally.size()), c.finally);
    EXPECT_EQ(settled_texts(), c.finally) << "no line twice";
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyLineDecision, ::testing::ValuesIn(DECISION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyLinePathsTest, QueuedKeysKeepTheirOrderAndArePacedOnTheLinksClock) {
    connect();
    start_send_thread();
    // The ATC key in ALTN mode: the first code at once, the second a full interval later.
    const std::array<int, 2> altn{65, 42};
    sender->send_codes(altn);
    EXPECT_EQ(texts_when(2), (Texts{CLIENT_NAME, "Qh401=65"}));
    EXPECT_EQ(settled_texts().size(), 2u) << "42 went out before the clock moved";
    clock.advance(0.019);
    EXPECT_EQ(settled_texts().size(), 2u) << "42 went out 19 ms after 65";
    clock.advance(0.001);
    EXPECT_EQ(texts_when(3), (Texts{CLIENT_NAME, "Qh401=65", "Qh401=42"}));
    until_nothing_owed();

    // A key right after the send thread's line is paced from that line; the CDU is the one
    // active when the line is written.
    ASSERT_TRUE(session.runtime_config.set_active_cdu("R"));
    sender->send_code(7);
    EXPECT_EQ(settled_texts().size(), 3u);
    clock.advance(INTERVAL);
    EXPECT_EQ(texts_when(4).back(), "Qh403=7");
    until_nothing_owed();

    // Everything delivered and the interval over: the next key is written at once again,
    // never owed to the send thread.
    clock.advance(INTERVAL);
    sender->send_code(8);
    EXPECT_EQ(sender->codes_owed(), 0u);
    EXPECT_EQ(texts_when(5).back(), "Qh403=8");
    EXPECT_TRUE(logs.contains("[PSX] TX#4 -> b'Qh403=8\\n'"));
}

TEST_F(KeyLinePathsTest, KeysAfterStopAreNeitherWrittenNorQueued) {
    connect();
    start_send_thread();
    sender->stop();
    sender->send_code(5);
    clock.advance(1.0);
    EXPECT_EQ(settled_texts(), (Texts{CLIENT_NAME}));
}

TEST_F(KeyLinePathsTest, FailedWriteAtOnceLosesTheKeyAndTheConnectionLikeTheSendThread) {
    connect();
    server.drop_client();
    // The first write after the peer's close may still succeed; keep pressing until one fails.
    for (int i = 0; i < 50 && sender->is_connected(); ++i) {
        sender->send_code(3);
        clock.advance(1.0);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(sender->is_connected());
    EXPECT_TRUE(logs.contains("[PSX] send connection lost: "));
    // The next key waits for the send thread, which connects again.
    sender->send_code(4);
    start_send_thread();
    // That connection ended at once, so the send thread pauses on the link's clock first.
    bool reconnected = false;
    for (int i = 0; i < 150 && !(reconnected = server.wait_for_connections(2, 20ms)); ++i) clock.advance(1.0);
    ASSERT_TRUE(reconnected);
    drive_clock_until_delivered();
    ASSERT_TRUE(server.wait_for_lines(3, 3s));
    EXPECT_EQ(server.texts(2), (Texts{CLIENT_NAME, "Qh401=4"}));
}

// A peer that reads slowly keeps a long raw line in its write: the key line cannot go out
// without waiting for it, so it is queued and the key loop goes on at once.
TEST_F(KeyLinePathsTest, KeyIsQueuedWhileTheConnectionCannotTakeItAtOnce) {
    FixedBufferListener listener(64 * 1024);
    SenderProbe slow_link(session, "127.0.0.1", listener.port(), &screen, &lights, INTERVAL, clock);
    ASSERT_TRUE(slow_link.connect_once());
    const int peer = listener.accept_one();
    ASSERT_GE(peer, 0);

    // The peer takes 64 KiB every 200 ms: the write makes progress well within its time-out
    // and lasts far longer than the test (8 MiB, of which the two sides' buffers hold about
    // 4). It goes away when the test is done, or after a minute.
    std::atomic<bool> done{false};
    std::atomic<std::size_t> taken{0};
    std::thread reader([&] {
        std::vector<char> buffer(64 * 1024);
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!done.load() && std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::recv(peer, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) taken += static_cast<std::size_t>(n);
            std::this_thread::sleep_for(200ms);
        }
        ::close(peer);
    });
    std::thread raw_writer([&] { slow_link.send_raw_psx_line("Qs62=" + std::string(8u << 20, 'X')); });
    // More than the client-name line has arrived: the long line is being written (building
    // it takes seconds in a sanitizer build).
    const bool writing = eventually([&] { return taken.load() > 1000; }, 30s);
    double waited = 0.0;
    if (writing) {
        const auto t0 = std::chrono::steady_clock::now();
        slow_link.send_code(5);
        waited = seconds_between(t0, std::chrono::steady_clock::now());
        EXPECT_EQ(slow_link.codes_owed(), 1u) << "the key was not left to the send thread";
    }
    done = true;
    reader.join();
    raw_writer.join();
    slow_link.stop();
    ASSERT_TRUE(writing) << "the long line never got going: " << taken.load() << " bytes";
    EXPECT_LT(waited, 1.0) << "the key waited for the simulator";
}

}  // namespace
}  // namespace torvane::testing
