// SPDX-License-Identifier: MIT
// The program's one pause on a clock: it ends when its time is over on that clock, at once
// when the stop is raised, and when the caller's condition holds once the stop event is
// notified; on the monotonic clock and on a clock moved by hand alike.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/clock.hpp"
#include "eventually.hpp"
#include "manual_clock.hpp"

namespace torvane::testing {
namespace {

using namespace std::chrono_literals;

// The tests' clock moved by hand, but waiting as every clock does (ManualClock brings a
// wait of its own, to count the waits).
class HandClock : public ManualClock {
public:
    bool wait_or(Event& stop, double seconds, const std::function<bool()>& done) override {
        return TimerClock::wait_or(stop, seconds, done);
    }
};

// One wait on its own thread; a wait still going when the test ends is stopped.
class Pause {
public:
    Pause(TimerClock& clock, Event& stop, double seconds, std::function<bool()> done) : stop_(stop) {
        thread_ = std::thread([this, &clock, seconds, done = std::move(done)] {
            stopped_ = wait_on_clock(clock, stop_, seconds, done);
            ended_ = true;
        });
    }
    ~Pause() {
        stop_.set();
        thread_.join();
    }
    bool ended() const { return ended_.load(); }
    bool stopped() const { return stopped_.load(); }

private:
    Event& stop_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

struct ClockCase {
    const char* name;
    TimerClock& (*clock)();
};

TimerClock& steady() { return steady_timer_clock(); }
TimerClock& by_hand() {
    static HandClock clock;
    return clock;
}

class ClockWaitTest : public ::testing::TestWithParam<ClockCase> {
protected:
    TimerClock& clock = GetParam().clock();
    Event stop;
    std::atomic<bool> changed{false};
    std::function<bool()> done = [this] { return changed.load(); };
};

TEST_P(ClockWaitTest, ConditionThatComesTrueEndsTheWaitWhenTheStopEventIsNotified) {
    Pause pause(clock, stop, 600.0, done);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(pause.ended()) << "ended with time left and nothing changed";
    changed = true;
    stop.notify();
    ASSERT_TRUE(eventually([&] { return pause.ended(); }, 5s));
    EXPECT_FALSE(pause.stopped());
    EXPECT_FALSE(stop.is_set()) << "a notification leaves the flag as it was";
}

TEST_P(ClockWaitTest, StopEndsTheWaitAtOnce) {
    Pause pause(clock, stop, 600.0, done);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(pause.ended());
    stop.set();
    ASSERT_TRUE(eventually([&] { return pause.ended(); }, 5s));
    EXPECT_TRUE(pause.stopped());
}

TEST_P(ClockWaitTest, WaitEndsWithoutWaitingWhenAlreadyStoppedOrDone) {
    changed = true;
    EXPECT_FALSE(wait_on_clock(clock, stop, 600.0, done));
    stop.set();
    EXPECT_TRUE(wait_on_clock(clock, stop, 600.0, done)) << "the stop wins over the condition";
    EXPECT_TRUE(wait_on_clock(clock, stop, 600.0)) << "without a condition";
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockWaitTest,
                         ::testing::Values(ClockCase{"Monotonic", steady}, ClockCase{"ByHand", by_hand}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockWaitTimeTest, MonotonicWaitEndsWhenItsTimeIsOver) {
    Event stop;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_on_clock(steady_timer_clock(), stop, 0.05, [] { return false; }));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 50ms);
}

TEST(ClockWaitTimeTest, HandMovedWaitEndsWhenTheClockReachesItsTime) {
    HandClock clock;
    Event stop;
    Pause pause(clock, stop, 2.0, [] { return false; });
    std::this_thread::sleep_for(50ms);
    clock.advance(1.5);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(pause.ended()) << "ended half a second early";
    clock.advance(0.5);
    ASSERT_TRUE(eventually([&] { return pause.ended(); }, 5s));
    EXPECT_FALSE(pause.stopped());
}

}  // namespace
}  // namespace torvane::testing
