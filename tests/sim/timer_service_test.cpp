// SPDX-License-Identifier: MIT
// The link's timer thread: deadlines in order on a hand-moved clock, cancelling, callbacks
// that schedule more, errors, stop; one real-time case on the monotonic clock.
#include "sim/timer_service.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.hpp"
#include "manual_clock.hpp"

namespace torvane {
namespace {

using testing::ManualClock;

// Callbacks append their names to a log under a mutex, since they run on the service's thread
// while the test reads the log from its own.
class TimerServiceTest : public ::testing::Test {
protected:
    std::vector<std::string> fired() {
        std::lock_guard lk(m);
        return log;
    }
    std::function<void()> note(std::string what) {
        return [this, what] {
            std::lock_guard lk(m);
            log.push_back(what);
        };
    }
    // The clock moves first, then settle(5.0) must succeed before the test goes on to read the
    // log.
    void advance(double s) {
        clock.advance(s);
        ASSERT_TRUE(timers.settle(5.0));
    }

    std::mutex m;
    std::vector<std::string> log;
    ManualClock clock;
    StatusLog status;
    // Declared last, so it is destroyed before the clock and status log it was built with.
    TimerService timers{"test timers", status, clock};
};

using Names = std::vector<std::string>;

TEST_F(TimerServiceTest, TimersFireAtTheirDeadlinesInDeadlineOrder) {
    timers.schedule("a", 0.30, note("a"));
    timers.schedule("b", 0.10, note("b"));
    timers.schedule("c", 0.20, note("c"));
    timers.schedule("d", 0.20, note("d"));  // same deadline as c: in the order they were set
    // 0.099 stays just short of b's 0.10 deadline; the next 0.001 lands on it exactly, and 0.5
    // more passes every other deadline.
    advance(0.099);
    EXPECT_EQ(fired(), Names{}) << "nothing before its deadline";
    advance(0.001);
    EXPECT_EQ(fired(), Names{"b"});
    advance(0.5);
    EXPECT_EQ(fired(), (Names{"b", "c", "d", "a"}));
    EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(TimerServiceTest, CancelledTimerNeverFiresAndCancelTellsWhetherItWasPending) {
    const auto a = timers.schedule("a", 0.05, note("a"));
    const auto b = timers.schedule("b", 0.05, note("b"));
    // Only the first cancel finds the timer pending.
    EXPECT_TRUE(timers.cancel(a));
    EXPECT_FALSE(timers.cancel(a));
    advance(0.1);
    EXPECT_EQ(fired(), Names{"b"});
    EXPECT_FALSE(timers.cancel(b)) << "already run";
}

TEST_F(TimerServiceTest, CallbacksRunOutsideTheLockAndMayScheduleAndCancel) {
    TimerService::TimerId victim = timers.schedule("victim", 0.2, note("victim"));
    timers.schedule("first", 0.1, [&] {
        note("first")();
        // Cancelling and scheduling here run on the timer thread from inside a running callback.
        timers.cancel(victim);
        timers.schedule("again", 0.05, note("again"));  // the debounce restarting itself
    });
    // At 0.1 only "first" fires; "again" is due at 0.15 and "victim", now cancelled, was due at
    // 0.2.
    advance(0.1);
    EXPECT_EQ(fired(), Names{"first"});
    advance(0.05);
    // The clock reaches 0.25, past the victim's deadline, and the log shows it never ran.
    advance(0.1);
    EXPECT_EQ(fired(), (Names{"first", "again"}));
}

TEST_F(TimerServiceTest, ManyTimersShareOneThreadThatIsNotTheCaller) {
    std::mutex ids_m;
    std::set<std::thread::id> ids;
    // 14 timers with one deadline; every callback records the id of the thread it runs on.
    for (int i = 0; i < 14; ++i) {
        timers.schedule("row", 0.05, [&] {
            std::lock_guard lk(ids_m);
            ids.insert(std::this_thread::get_id());
        });
    }
    advance(0.05);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_NE(*ids.begin(), std::this_thread::get_id());
}

TEST_F(TimerServiceTest, ErrorInACallbackIsLoggedAndLaterTimersStillRun) {
    ::torvane::testing::LogCapture logs(status);
    // The timer's name appears in the logged failure line, and the throw does not keep "next" from
    // running.
    timers.schedule("FMC debounce", 0.01, [] { throw std::runtime_error("boom"); });
    timers.schedule("next", 0.02, note("next"));
    advance(0.05);
    EXPECT_TRUE(logs.contains("[PSX] FMC debounce failed:"));
    EXPECT_EQ(fired(), Names{"next"});
}

TEST_F(TimerServiceTest, StopDropsPendingTimersWaitsForARunningOneAndRefusesNewOnes) {
    std::mutex gate_m;
    std::condition_variable gate_cv;
    bool entered = false, release = false;
    std::atomic<bool> finished{false};
    // The callback blocks on a gate, so stop is called while it is still running.
    timers.schedule("slow", 0.01, [&] {
        std::unique_lock lk(gate_m);
        entered = true;
        gate_cv.notify_all();
        gate_cv.wait(lk, [&] { return release; });
        finished = true;
    });
    // Still pending when stop is called; advancing to 20 s later shows it was dropped.
    timers.schedule("later", 10.0, note("later"));
    clock.advance(0.01);
    {
        std::unique_lock lk(gate_m);
        ASSERT_TRUE(gate_cv.wait_for(lk, std::chrono::seconds(5), [&] { return entered; }));
    }
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        timers.stop();
        stopped = true;
    });
    // The 50 ms gives a stop that did not wait time enough to return.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stopped) << "stop waits for the callback that runs";
    {
        std::lock_guard lk(gate_m);
        release = true;
    }
    gate_cv.notify_all();
    stopper.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(timers.pending(), 0u);
    // After stop, schedule returns id 0 and the callback never runs.
    EXPECT_EQ(timers.schedule("after", 0.0, note("after")), 0u);
    clock.advance(20.0);
    EXPECT_EQ(fired(), Names{});
    timers.stop();  // again: nothing happens
}

TEST(TimerServiceRealTime, FiresOnTheMonotonicClockAndNotBefore) {
    StatusLog status;
    // The steady clock instead of a hand-moved one, so the deadline passes in real time.
    TimerService timers("real timers", status, steady_timer_clock());
    std::mutex m;
    std::condition_variable cv;
    std::optional<std::chrono::steady_clock::time_point> at;
    const auto set = std::chrono::steady_clock::now();
    timers.schedule("real", 0.05, [&] {
        std::lock_guard lk(m);
        at = std::chrono::steady_clock::now();
        cv.notify_all();
    });
    std::unique_lock lk(m);
    ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(5), [&] { return at.has_value(); }));
    // The callback's own timestamp must lie at least the 50 ms deadline after the moment of
    // scheduling.
    EXPECT_GE(*at - set, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace torvane
