// SPDX-License-Identifier: MIT
// The control object: which flag set() raises on which thread, and how wait() sees both.

#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

class BridgeControlTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        BRIDGE_CONTROL.shutdown_event.clear();
        BRIDGE_CONTROL.restart_event.clear();
    }
    // Calls set() on a fresh thread with the given name ("" leaves it unnamed).
    static void set_on_thread(const std::string& name) {
        std::thread t([&name] {
            if (!name.empty()) set_current_thread_name(name);
            BRIDGE_CONTROL.set();
        });
        t.join();
    }
};

TEST_F(BridgeControlTest, SetRaisesRestartOnlyOnTheBridgeThreadBeforeAShutdown) {
    struct Case {
        const char* caller;
        bool shutdown_before;
        bool restart_after;
        bool shutdown_after;
    } cases[] = {
        {"", false, false, true},             // the window thread: a close
        {"PSX Receive", false, false, true},  // any other named thread
        {"PSX Bridge", false, true, false},   // a run on its own thread: a restart
        {"PSX Bridge", true, false, true},    // after the close: nothing new
    };
    for (const auto& c : cases) {
        clear();
        if (c.shutdown_before) BRIDGE_CONTROL.shutdown_event.set();
        set_on_thread(c.caller);
        EXPECT_EQ(BRIDGE_CONTROL.restart_event.is_set(), c.restart_after) << c.caller << " " << c.shutdown_before;
        EXPECT_EQ(BRIDGE_CONTROL.shutdown_event.is_set(), c.shutdown_after) << c.caller << " " << c.shutdown_before;
        EXPECT_TRUE(BRIDGE_CONTROL.is_set());
        EXPECT_EQ(BRIDGE_CONTROL.restart_pending(), c.restart_after && !c.shutdown_after);
    }
}

TEST_F(BridgeControlTest, RestartPendingOnlyWhileShutdownIsDown) {
    EXPECT_FALSE(BRIDGE_CONTROL.is_set());
    EXPECT_FALSE(BRIDGE_CONTROL.restart_pending());
    BRIDGE_CONTROL.restart_event.set();
    EXPECT_TRUE(BRIDGE_CONTROL.restart_pending());
    BRIDGE_CONTROL.shutdown_event.set();
    EXPECT_FALSE(BRIDGE_CONTROL.restart_pending());
    EXPECT_TRUE(BRIDGE_CONTROL.is_set());
}

TEST_F(BridgeControlTest, WaitAnswersAtOnceWhenEitherFlagIsUp) {
    EXPECT_FALSE(BRIDGE_CONTROL.wait(-1.0));
    EXPECT_FALSE(BRIDGE_CONTROL.wait(0.0));
    BRIDGE_CONTROL.restart_event.set();
    EXPECT_TRUE(BRIDGE_CONTROL.wait(0.0));
    EXPECT_TRUE(BRIDGE_CONTROL.wait(-1.0));
    clear();
    BRIDGE_CONTROL.shutdown_event.set();
    EXPECT_TRUE(BRIDGE_CONTROL.wait(0.0));
}

TEST_F(BridgeControlTest, WaitRunsItsWholeTimeOutWhenNothingIsRaised) {
    const auto start = Clock::now();
    EXPECT_FALSE(BRIDGE_CONTROL.wait(0.2));
    EXPECT_GE(Clock::now() - start, 190ms);
}

TEST_F(BridgeControlTest, WaitSeesAFlagRaisedFromAnotherThread) {
    struct Case {
        const char* name;
        Event* flag;
    } cases[] = {{"restart", &BRIDGE_CONTROL.restart_event}, {"shutdown", &BRIDGE_CONTROL.shutdown_event}};
    for (const auto& c : cases) {
        clear();
        std::atomic<Clock::time_point> raised_at{};
        std::thread raiser([&] {
            std::this_thread::sleep_for(150ms);
            raised_at.store(Clock::now());
            c.flag->set();
        });
        const bool result = BRIDGE_CONTROL.wait(3.0);
        const auto returned_at = Clock::now();
        raiser.join();
        EXPECT_TRUE(result) << c.name;
        EXPECT_LT(returned_at - raised_at.load(), 500ms) << c.name;
    }
}

}  // namespace
}  // namespace torvane::testing
