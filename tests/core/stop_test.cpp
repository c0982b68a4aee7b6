// SPDX-License-Identifier: MIT
// The stop every run ends by: a source raises it once, its tokens see it, a callback runs
// exactly once or not at all, a callback's destructor never returns while it still runs on
// another thread nor hangs inside it, and a condition wait ends at the stop. Real threads,
// with margins no busy machine reaches; a hang shows as a failed wait, not a stuck test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/event.hpp"
#include "core/stop.hpp"

namespace torvane {
namespace {

// Runs body on a thread of its own and reports whether it returned within 30 s. One that
// hangs is left behind, so the test fails instead of waiting for ever.
bool returns_in_time(std::function<void()> body) {
    auto done = std::make_shared<Event>();
    std::thread worker([body = std::move(body), done] {
        body();
        done->set();
    });
    if (!done->wait(30.0)) {
        worker.detach();
        return false;
    }
    worker.join();
    return true;
}

TEST(Stop, OneRequestRaisesItForEveryCopyAndToken) {
    StopSource source;
    const StopSource copy = source;
    const StopToken token = source.get_token();
    EXPECT_TRUE(token.stop_possible());
    EXPECT_FALSE(source.stop_requested());
    EXPECT_FALSE(token.stop_requested());

    EXPECT_TRUE(source.request_stop()) << "the first request raises the stop";
    EXPECT_TRUE(source.stop_requested());
    EXPECT_TRUE(copy.stop_requested());
    EXPECT_TRUE(token.stop_requested());
    EXPECT_TRUE(copy.get_token().stop_requested()) << "a token taken afterwards sees it too";
    EXPECT_FALSE(StopSource(copy).request_stop()) << "a later request, through any copy, changes nothing";

    StopSource other;
    EXPECT_FALSE(other.get_token().stop_requested()) << "each source has a stop of its own";
}

TEST(Stop, NoStopIsNeverRaised) {
    StopSource none = StopSource::none();
    EXPECT_FALSE(none.request_stop());
    EXPECT_FALSE(none.stop_requested());
    EXPECT_FALSE(none.get_token().stop_requested());
    EXPECT_FALSE(none.get_token().stop_possible());

    const StopToken detached;
    EXPECT_FALSE(detached.stop_requested());
    EXPECT_FALSE(detached.stop_possible());
    int runs = 0;
    { const StopCallback never(detached, [&runs] { ++runs; }); }
    EXPECT_EQ(runs, 0);
}

TEST(Stop, ACallbackOnAStopAlreadyRaisedRunsInItsConstructor) {
    StopSource source;
    source.request_stop();
    int runs = 0;
    std::thread::id ran_on;
    const StopCallback callback(source.get_token(), [&] {
        ++runs;
        ran_on = std::this_thread::get_id();
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    source.request_stop();
    EXPECT_EQ(runs, 1);
}

TEST(Stop, ARequestRunsEachRegisteredCallbackOnceOnItsOwnThread) {
    StopSource source;
    std::atomic<int> first_runs{0};
    std::atomic<int> second_runs{0};
    std::thread::id ran_on;
    bool saw_stop_inside = false;
    int nested_runs = 0;
    const StopCallback first(source.get_token(), [&] {
        ++first_runs;
        ran_on = std::this_thread::get_id();
        // Callbacks run with no lock of the stop held: looking at it, raising it again and
        // registering another callback all work from inside.
        saw_stop_inside = source.get_token().stop_requested();
        source.request_stop();
        const StopCallback nested(source.get_token(), [&nested_runs] { ++nested_runs; });
    });
    const StopCallback second(source.get_token(), [&] { ++second_runs; });
    EXPECT_EQ(first_runs, 0) << "nothing runs before the stop";

    std::thread::id requester;
    ASSERT_TRUE(returns_in_time([&] {
        requester = std::this_thread::get_id();
        EXPECT_TRUE(source.request_stop());
        // The request returns once its callbacks have run.
        EXPECT_EQ(first_runs, 1);
        EXPECT_EQ(second_runs, 1);
    }));
    EXPECT_EQ(ran_on, requester);
    EXPECT_TRUE(saw_stop_inside);
    EXPECT_EQ(nested_runs, 1);
    source.request_stop();
    EXPECT_EQ(first_runs, 1);
    EXPECT_EQ(second_runs, 1);
}

TEST(Stop, ACallbackDestroyedBeforeTheStopNeverRuns) {
    StopSource source;
    int dropped_runs = 0;
    int kept_runs = 0;
    auto dropped = std::make_unique<StopCallback>(source.get_token(), [&] { ++dropped_runs; });
    const StopCallback kept(source.get_token(), [&] { ++kept_runs; });
    dropped.reset();
    source.request_stop();
    EXPECT_EQ(dropped_runs, 0);
    EXPECT_EQ(kept_runs, 1);
}

// The run's stop callbacks forward the stop to parts that go away with the callback: the
// destructor must not return while the callback still runs on the requesting thread.
TEST(Stop, TheDestructorWaitsForItsCallbackRunningOnAnotherThread) {
    StopSource source;
    Event entered;
    Event release;
    std::atomic<bool> finished{false};
    auto callback = std::make_unique<StopCallback>(source.get_token(), [&] {
        entered.set();
        release.wait();
        finished = true;
    });
    std::thread requester([&] { source.request_stop(); });
    ASSERT_TRUE(entered.wait(30.0));

    Event destroyed;
    std::atomic<bool> finished_when_destroyed{false};
    std::thread destroyer([&] {
        callback.reset();
        finished_when_destroyed = finished.load();
        destroyed.set();
    });
    EXPECT_FALSE(destroyed.wait(0.2)) << "the destructor returned while its callback ran";
    release.set();
    EXPECT_TRUE(destroyed.wait(30.0));
    destroyer.join();
    requester.join();
    EXPECT_TRUE(finished_when_destroyed);
}

// Whichever of two callbacks runs first drops the other and then itself: the other never
// runs, whatever the order, and the request neither hangs nor touches what is gone.
TEST(Stop, ACallbackMayDestroyItselfAndAnotherStillWaiting) {
    StopSource source;
    std::optional<StopCallback> a;
    std::optional<StopCallback> b;
    int runs = 0;
    a.emplace(source.get_token(), [&] {
        ++runs;
        b.reset();
        a.reset();  // the last thing it does: its captures are gone after this
    });
    b.emplace(source.get_token(), [&] {
        ++runs;
        a.reset();
        b.reset();
    });
    ASSERT_TRUE(returns_in_time([&] { source.request_stop(); })) << "a callback destroying itself hangs";
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(a.has_value());
    EXPECT_FALSE(b.has_value());
}

}  // namespace
}  // namespace torvane
