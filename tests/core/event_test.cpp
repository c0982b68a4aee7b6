// SPDX-License-Identifier: MIT
// The event flag every stop and wake-up of the program rests on: what each wait returns,
// that a raised flag or a notify wakes a waiter on another thread, and that a time-out
// is waited out in full. Real time, with margins no busy machine reaches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/event.hpp"

namespace torvane {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Which wait, on a flag up or down, with what time-out: the answer, at once (a wait that
// slept would take 30 s).
TEST(Event, WaitsAnswerAtOnceFromTheFlag) {
    struct Case {
        const char* name;
        bool flag_up;
        bool (*wait)(Event&);
        bool expected;
    };
    const Case cases[] = {
        {"wait(30) on a raised flag", true, [](Event& e) { return e.wait(30.0); }, true},
        {"wait(0) on a lowered flag", false, [](Event& e) { return e.wait(0.0); }, false},
        {"wait(-1) on a lowered flag", false, [](Event& e) { return e.wait(-1.0); }, false},
        {"wait(0) on a raised flag", true, [](Event& e) { return e.wait(0.0); }, true},
        {"wait_or with done already true", false, [](Event& e) { return e.wait_or([] { return true; }); }, false},
        {"wait_or on a raised flag", true, [](Event& e) { return e.wait_or([] { return false; }); }, true},
        {"wait_or_for(0) on a raised flag", true, [](Event& e) { return e.wait_or_for(0.0, [] { return false; }); },
         true},
        {"wait_or_for(-1) on a lowered flag", false,
         [](Event& e) { return e.wait_or_for(-1.0, [] { return false; }); }, false},
        {"wait_or_for(30) with done already true", false,
         [](Event& e) { return e.wait_or_for(30.0, [] { return true; }); }, false},
    };
    for (const Case& c : cases) {
        Event event;
        if (c.flag_up) event.set();
        const auto start = Clock::now();
        EXPECT_EQ(c.wait(event), c.expected) << c.name;
        EXPECT_LT(seconds_since(start), 5.0) << c.name;
    }
}

TEST(Event, ClearLowersTheFlag) {
    Event event;
    event.set();
    ASSERT_TRUE(event.is_set());
    event.clear();
    EXPECT_FALSE(event.is_set());
    EXPECT_FALSE(event.wait(0.0));
}

TEST(Event, TimedWaitsLastTheirWholeTimeOut) {
    Event event;
    auto start = Clock::now();
    EXPECT_FALSE(event.wait(0.05));
    EXPECT_GE(seconds_since(start), 0.05);
    start = Clock::now();
    EXPECT_FALSE(event.wait_or_for(0.05, [] { return false; }));
    EXPECT_GE(seconds_since(start), 0.05);
}

TEST(Event, ASetOnAnotherThreadWakesEveryKindOfWait) {
    const std::pair<const char*, bool (*)(Event&)> waits[] = {
        {"wait(t)", [](Event& e) { return e.wait(30.0); }},
        {"wait()",
         [](Event& e) {
             e.wait();
             return true;
         }},
        {"wait_or", [](Event& e) { return e.wait_or([] { return false; }); }},
        {"wait_or_for", [](Event& e) { return e.wait_or_for(30.0, [] { return false; }); }},
    };
    for (const auto& [name, wait] : waits) {
        Event event;
        std::thread raiser([&event] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            event.set();
        });
        const auto start = Clock::now();
        EXPECT_TRUE(wait(event)) << name;
        EXPECT_LT(seconds_since(start), 10.0) << name;
        raiser.join();
    }
}

// done is looked at again after each notify, under the event's lock, so a condition made
// true just before the notify is never missed.
TEST(Event, NotifyMakesWaitOrLookAtItsConditionAgain) {
    for (const bool timed : {false, true}) {
        Event event;
        std::atomic<int> steps{0};
        const auto done = [&] { return steps.load() >= 3; };
        std::thread stepper([&] {
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ++steps;
                event.notify();
            }
        });
        const auto start = Clock::now();
        const bool raised = timed ? event.wait_or_for(30.0, done) : event.wait_or(done);
        stepper.join();
        EXPECT_FALSE(raised) << (timed ? "wait_or_for" : "wait_or");
        EXPECT_LT(seconds_since(start), 10.0) << "the last notify went unseen";
        EXPECT_EQ(steps.load(), 3);
        EXPECT_FALSE(event.is_set());
    }
}

}  // namespace
}  // namespace torvane
