// SPDX-License-Identifier: MIT
// The control object: what each request does to the running run's stop token and to the
// supervisor's view of why it stopped, whichever thread asks.

#include <cstdio>
#include <cstdlib>
#include <future>

#include "core/platform/thread_name.hpp"
#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

class BridgeControlTest : public ::testing::Test {
protected:
    // A fresh control for each case of a table.
    BridgeControl& fresh() {
        controls_.push_back(std::make_unique<BridgeControl>());
        return *controls_.back();
    }

private:
    std::vector<std::unique_ptr<BridgeControl>> controls_;
};

TEST_F(BridgeControlTest, EachRequestStopsTheRunForItsOwnReason) {
    enum class Step { shutdown, restart, panel_lost, next_run };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool run_stopped;  // the token of the run begun first
        bool shutdown;
        bool restart;
        bool restart_pending;
    } cases[] = {
        {"the window closes", {Step::shutdown}, true, true, false, false},
        {"another panel is picked", {Step::restart}, true, false, true, true},
        // The run stops itself when its panel is gone; the loss only marks the restart.
        {"the panel is lost", {Step::panel_lost}, false, false, true, true},
        {"a pick while the program ends", {Step::shutdown, Step::restart}, true, true, true, false},
        {"a loss while the program ends", {Step::shutdown, Step::panel_lost}, true, true, true, false},
        {"the next run forgets the restart", {Step::restart, Step::next_run}, true, false, false, false},
        {"the next run forgets the loss", {Step::panel_lost, Step::next_run}, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeControl& control = fresh();
        const StopToken first = control.begin_run();
        for (Step step : c.steps) {
            switch (step) {
            case Step::shutdown: control.request_shutdown(); break;
            case Step::restart: control.request_restart(); break;
            case Step::panel_lost: control.note_panel_lost(); break;
            case Step::next_run: control.begin_run(); break;
            }
        }
        EXPECT_EQ(first.stop_requested(), c.run_stopped);
        EXPECT_EQ(control.shutdown_requested(), c.shutdown);
        EXPECT_EQ(control.shutdown_event().is_set(), c.shutdown);
        EXPECT_EQ(control.restart_requested(), c.restart);
        EXPECT_EQ(control.restart_pending(), c.restart_pending);
    }
}

TEST_F(BridgeControlTest, EveryRunGetsAFreshTokenExceptOnceTheProgramEnds) {
    BridgeControl& control = fresh();
    const StopToken first = control.begin_run();
    control.request_restart();
    const StopToken second = control.begin_run();
    EXPECT_TRUE(first.stop_requested());
    EXPECT_FALSE(second.stop_requested()) << "a restart stops only the run it was asked during";
    control.request_shutdown();
    EXPECT_TRUE(second.stop_requested());
    EXPECT_TRUE(control.begin_run().stop_requested()) << "a run begun after the close stops at once";
}

// The old rule read the caller's thread name: a request on the bridge thread ("PSX Bridge")
// meant a restart, anywhere else a shutdown. Now the request alone decides.
TEST_F(BridgeControlTest, TheCallersThreadPlaysNoPart) {
    for (const std::string name : {"", "PSX Bridge", "PSX RX"}) {
        SCOPED_TRACE("thread '" + name + "'");
        BridgeControl& control = fresh();
        control.begin_run();
        std::thread([&] {
            if (!name.empty()) set_current_thread_name(name);
            control.request_restart();
        }).join();
        EXPECT_TRUE(control.restart_pending());
        EXPECT_FALSE(control.shutdown_requested());
        std::thread([&] {
            if (!name.empty()) set_current_thread_name(name);
            control.request_shutdown();
        }).join();
        EXPECT_TRUE(control.shutdown_requested());
        EXPECT_FALSE(control.restart_pending());
    }
}

// A run waiting on its token wakes when another thread asks, with no slice to wait out.
TEST_F(BridgeControlTest, ARunWaitingOnItsTokenWakesWhenAskedFromAnotherThread) {
    struct Case {
        const char* name;
        void (BridgeControl::*request)();
    } cases[] = {{"restart", &BridgeControl::request_restart}, {"shutdown", &BridgeControl::request_shutdown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeControl& control = fresh();
        const StopToken stop = control.begin_run();
        std::atomic<Clock::time_point> raised_at{};
        std::thread raiser([&] {
            std::this_thread::sleep_for(150ms);
            raised_at.store(Clock::now());
            (control.*c.request)();
        });
        block_until_stopped(stop);
        const auto returned_at = Clock::now();
        raiser.join();
        // Generous for a loaded machine; the wait itself has no time-out to run out.
        EXPECT_LT(returned_at - raised_at.load(), 500ms);
    }
}

// A stop callback of the run may ask the control why it stops, or raise another stop; the
// request that raised the stop must not be holding the control's lock while it runs.
TEST_F(BridgeControlTest, AStopCallbackMayCallBackIntoTheControl) {
    struct Case {
        const char* name;
        void (BridgeControl::*request)();
        bool restart_pending;  // as the callback sees it
        bool shutdown;
    } cases[] = {
        {"restart", &BridgeControl::request_restart, true, false},
        {"shutdown", &BridgeControl::request_shutdown, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeControl& control = fresh();
        const StopToken stop = control.begin_run();
        int calls = 0;
        bool seen_restart_pending = false;
        bool seen_shutdown = false;
        const StopCallback on_stop(stop, [&] {
            ++calls;
            seen_restart_pending = control.restart_pending();
            seen_shutdown = control.shutdown_requested();
            // A second stop of the same run: the callback must not run again.
            control.request_restart();
        });
        // On its own thread, so a deadlock fails the test instead of hanging the suite.
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        std::thread requester([&] {
            (control.*c.request)();
            done.set_value();
        });
        if (finished.wait_for(10s) != std::future_status::ready) {
            std::fprintf(stderr, "%s: the request did not return within 10 s (deadlock in a stop callback)\n",
                         c.name);
            std::fflush(stderr);
            std::_Exit(1);
        }
        requester.join();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen_restart_pending, c.restart_pending);
        EXPECT_EQ(seen_shutdown, c.shutdown);
        EXPECT_TRUE(stop.stop_requested());
        EXPECT_TRUE(control.restart_requested());
    }
}

}  // namespace
}  // namespace torvane::testing
