// SPDX-License-Identifier: MIT
// Keys that wait for the simulator: a key that has waited more than 10 s when the send
// thread is about to write it is dropped, with one log line per run of drops; a release
// shares the fate of the press before it. The link is never started: keys are pressed while
// it is not connected (or its connection is closed), then the send thread runs on a thread
// of the test's, connects and empties the queue. Time runs on a clock moved by hand; the
// pacing interval is 0, so the clock moves only where a case moves it.
#include <array>
#include <vector>

#include "manual_clock.hpp"
#include "psx_test_server.hpp"
#include "sim_test_fixture.hpp"

namespace torvane::testing {
namespace {

const std::string CLIENT_NAME = "clientName=Torvane Bridge - PFP7 CPT";
const std::string ONE_DROPPED = "[PSX] 1 key dropped: it waited more than 10 s for the simulator";
const std::string DROPPED = " dropped: ";

using Texts = std::vector<std::string>;

class KeyWaitLimitTest : public SimLinkTest {
public:
    void SetUp() override {
        SimLinkTest::SetUp();
        sender = std::make_unique<SenderProbe>(session, "127.0.0.1", server.port(), &screen, &lights, 0.0, clock);
        sender->set_connect_retry_delay(0.2);
    }
    void TearDown() override {
        sender->stop();
        if (tx.joinable()) tx.join();
        sender.reset();
        SimLinkTest::TearDown();
    }

    void start_send_thread() {
        tx = std::thread([this] { sender->run_send_loop(); });
    }
    // What reached the server once the send thread owes nothing more.
    Texts delivered() {
        EXPECT_TRUE(eventually([this] { return sender->codes_owed() == 0; }));
        std::this_thread::sleep_for(100ms);
        return server.texts();
    }

    ManualClock clock;
    PsxTestServer server;
    std::unique_ptr<SenderProbe> sender;
    std::thread tx;
};

// Keys pressed while the simulator is away: each step moves the clock, then presses its
// codes together (as the ATC key in ALTN mode does).
struct Step {
    double advance;
    std::vector<int> codes;
};

struct WaitCase {
    const char* name;
    std::vector<Step> steps;
    Texts key_lines;      // after the client name, once the simulator is back
    std::string dropped;  // the one log line about dropped keys, or "" for none
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

const WaitCase WAIT_CASES[] = {
    {"WithinTheLimitNothingIsLost", {{0.0, {1}}, {5.0, {2}}, {4.9, {3}}}, {"Qh401=1", "Qh401=2", "Qh401=3"}, ""},
    {"KeyOverTheLimitIsDropped", {{0.0, {1}}, {10.5, {2}}}, {"Qh401=2"}, ONE_DROPPED},
    {"RunOfDropsIsOneLine",
     {{0.0, {1}}, {0.5, {2}}, {0.5, {3}}, {9.7, {}}},
     {"Qh401=3"},
     "[PSX] 2 keys dropped: they waited more than 10 s for the simulator"},
    // CLR pressed and released: the press waited 10.2 s, its release 9.9 s.
    {"ReleaseOfADroppedPressIsDroppedWithIt", {{0.0, {39}}, {0.3, {-1}}, {9.9, {5}}}, {"Qh401=5"}, ONE_DROPPED},
    // ATC in ALTN mode (two codes) and its release.
    {"ReleaseOfADroppedPairIsDroppedWithIt",
     {{0.0, {65, 42}}, {0.2, {-1}}, {10.1, {}}},
     {},
     "[PSX] 2 keys dropped: they waited more than 10 s for the simulator"},
    // The release waited too, but less than its press, which goes: so does the release.
    {"ReleaseOfAPressWithinTheLimitGoes", {{0.0, {39}}, {0.5, {-1}}, {9.2, {}}}, {"Qh401=39", "Qh401=-1"}, ""},
    // The first press is dropped; the second CLR press and its release are recent.
    {"LaterPressAndReleaseGoAfterADroppedOne",
     {{0.0, {39}}, {0.1, {-1}}, {10.0, {39}}, {0.1, {-1}}},
     {"Qh401=39", "Qh401=-1"},
     ONE_DROPPED},
};

class KeyWait : public KeyWaitLimitTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(KeyWait, KeyOlderThanTheLimitIsDroppedWhenTheSimulatorComesBack) {
    const WaitCase& c = GetParam();
    for (const Step& step : c.steps) {
        clock.advance(step.advance);
        sender->send_codes(step.codes);
    }
    start_send_thread();
    Texts expected{CLIENT_NAME};
    expected.insert(expected.end(), c.key_lines.begin(), c.key_lines.end());
    EXPECT_EQ(delivered(), expected);
    if (c.dropped.empty()) {
        EXPECT_EQ(logs.count(DROPPED), 0);
    } else {
        EXPECT_TRUE(logs.wait_for(c.dropped, 3s)) << "no line " << c.dropped;
        EXPECT_EQ(logs.count(DROPPED), 1) << "one line per run of drops";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyWait, ::testing::ValuesIn(WAIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The wait that counts ends when the line is about to be written: a key taken by the send
// thread in time, which then waits for a connection past the limit, is dropped too.
TEST_F(KeyWaitLimitTest, WaitForTheConnectionCountsToo) {
    server.stop_listening();
    start_send_thread();
    sender->send_code(4);
    // The send thread has taken the key and is in its retry pause on the clock.
    ASSERT_TRUE(clock.wait_for_waits(1));
    server.listen_again();
    clock.advance(10.5);
    sender->send_code(6);
    EXPECT_EQ(delivered(), (Texts{CLIENT_NAME, "Qh401=6"}));
    EXPECT_TRUE(logs.wait_for(ONE_DROPPED, 3s));
}

// Written at once before its connection went: the release of that press is owed even after
// a long wait, so the simulator is not left with the key held down.
TEST_F(KeyWaitLimitTest, ReleaseOfAPressThatWentOutGoesAfterAnyWait) {
    ASSERT_TRUE(sender->connect_once());
    sender->send_code(39);
    ASSERT_TRUE(server.wait_for_lines(2, 3s));
    sender->close_connection();
    clock.advance(1.0);
    sender->send_code(-1);
    clock.advance(11.0);
    start_send_thread();
    EXPECT_EQ(delivered(), (Texts{CLIENT_NAME, "Qh401=39", CLIENT_NAME, "Qh401=-1"}));
    EXPECT_EQ(logs.count(DROPPED), 0);
}

// The press was dropped and the queue is empty when its key comes up: the release, which
// would otherwise be written at once, is not sent on its own.
TEST_F(KeyWaitLimitTest, ReleaseOfADroppedPressIsNotWrittenAtOnceEither) {
    sender->send_code(39);
    clock.advance(10.5);
    start_send_thread();
    EXPECT_EQ(delivered(), (Texts{CLIENT_NAME}));
    sender->send_code(-1);
    sender->send_code(7);
    EXPECT_EQ(delivered(), (Texts{CLIENT_NAME, "Qh401=7"}));
}

}  // namespace
}  // namespace torvane::testing
