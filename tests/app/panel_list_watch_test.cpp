// SPDX-License-Identifier: MIT
// The settings panel's gathering thread: requests made while it gathers merge into one
// more gathering (forced if any was), a request never waits for a gathering, and stopping
// waits for the one under way.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/panel_choice/panel_list_watch.hpp"
#include "core/event.hpp"

namespace torvane {
namespace {

using namespace std::chrono_literals;

// A gathering that waits for the test's go, and notes each call's force flag.
struct HeldGathering {
    Event started, go;
    std::mutex m;
    std::vector<bool> forced;
    PanelListView operator()(bool force) {
        {
            std::lock_guard lk(m);
            forced.push_back(force);
        }
        started.set();
        go.wait(10.0);
        PanelListView view;
        view.connected = {static_cast<std::uint16_t>(forced.size())};
        return view;
    }
    std::vector<bool> calls() {
        std::lock_guard lk(m);
        return forced;
    }
};

TEST(PanelListWatch, RequestsDuringAGatheringMergeIntoOneMoreThatIsForcedIfAnyWas) {
    HeldGathering gathering;
    std::vector<PanelListView> delivered;
    std::mutex m;
    StatusLog status;
    {
        PanelListWatch watch(
            status,
            [&](const PanelListView& v) {
                std::lock_guard lk(m);
                delivered.push_back(v);
            },
            [&](bool force) { return gathering(force); });
        watch.request(false);
        ASSERT_TRUE(gathering.started.wait(5.0));
        // The first gathering is held: these return at once and merge.
        const auto before = std::chrono::steady_clock::now();
        watch.request(false);
        watch.request(true);
        watch.request(false);
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
        EXPECT_FALSE(watch.wait_idle(50ms));
        gathering.go.set();
        ASSERT_TRUE(watch.wait_idle(5s));
    }
    EXPECT_EQ(gathering.calls(), (std::vector<bool>{false, true}));
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].connected, (std::set<std::uint16_t>{2}));
}

TEST(PanelListWatch, StoppingWaitsForTheGatheringUnderWayAndStartsNoOther) {
    HeldGathering gathering;
    std::atomic<int> delivered{0};
    std::thread releaser;
    StatusLog status;
    {
        PanelListWatch watch(
            status, [&](const PanelListView&) { ++delivered; }, [&](bool force) { return gathering(force); });
        watch.request(true);
        ASSERT_TRUE(gathering.started.wait(5.0));
        watch.request(false);  // pending when the watch goes
        releaser = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            gathering.go.set();
        });
    }
    releaser.join();
    EXPECT_EQ(delivered.load(), 1);
    EXPECT_EQ(gathering.calls().size(), 1u);
}

}  // namespace
}  // namespace torvane
