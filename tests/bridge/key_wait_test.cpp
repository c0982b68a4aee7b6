// How the run's key loop waits: in a blocking panel read that returns on a report, on the
// loop's own deadlines (keep-alive, backlight repeat), or after the stop-check bound.
#include <algorithm>

#include "bridge_fixture.hpp"

namespace torvane::testing {
namespace {

constexpr std::pair<int, int> LSKL1{1, 0}, LSKR1{1, 6}, LSKR6{2, 3}, BRT_PLUS{3, 2};
constexpr int STOP_CHECK_MS = 50;

class KeyWaitTest : public BridgeFixture {};

TEST_F(KeyWaitTest, KeyReportWakesTheBlockedReadAtOnce) {
    start_run();
    const std::pair<int, int> keys[] = {LSKL1, LSKR1, LSKR6};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        ASSERT_TRUE(panel->wait_for_blocked_reader(2s)) << "the loop is not waiting in a read";
        const auto pushed = std::chrono::steady_clock::now();
        panel->push_report(MemoryPanel::key_report({keys[i]}));
        ASSERT_TRUE(wait_received(i + 1, "Qh")) << "key " << i;
        const auto reads = panel->timed_reads();
        const auto woken = std::find_if(reads.rbegin(), reads.rend(), [&](const auto& r) { return r.returned >= pushed; });
        ASSERT_NE(woken, reads.rend());
        EXPECT_TRUE(woken->waited) << "the read was blocking when the report came";
        EXPECT_TRUE(woken->woken_by_report) << "it returned on the report, not on its time-out";
        EXPECT_EQ(woken->timeout_ms, STOP_CHECK_MS) << "nothing was due sooner than the stop check";
        EXPECT_LT(woken->entered, pushed);
    }
}

TEST_F(KeyWaitTest, QuietPanelIsReadAFewTimesASecondNotPolled) {
    start_run();
    ASSERT_TRUE(panel->wait_for_blocked_reader(2s));
    const int before = panel->read_calls();
    std::this_thread::sleep_for(500ms);
    const int reads = panel->read_calls() - before;
    // 500 ms at one read per 50 ms is 10; a 1 ms poll would be hundreds. A loaded machine
    // only makes the reads fewer.
    EXPECT_LE(reads, 500 / STOP_CHECK_MS + 3);
    EXPECT_GE(reads, 1);
    for (const auto& r : panel->timed_reads()) {
        EXPECT_LE(r.timeout_ms, STOP_CHECK_MS);
        EXPECT_GE(r.timeout_ms, 0);
    }
}

TEST_F(KeyWaitTest, StopIsSeenWhileTheReadWaits) {
    start_run();
    ASSERT_TRUE(panel->wait_for_blocked_reader(2s));
    SHUTDOWN_REQUESTED.set();
    // The bound is 50 ms; the margin is for a loaded machine, and the end steps run too.
    ASSERT_TRUE(wait_run_ended(3s));
    const auto reads = panel->timed_reads();
    ASSERT_FALSE(reads.empty());
    EXPECT_TRUE(reads.back().waited);
    EXPECT_FALSE(reads.back().woken_by_report);
    EXPECT_LE(reads.back().timeout_ms, STOP_CHECK_MS) << "no read outlasts the stop check";
    EXPECT_EQ(logs.lines().back(), "[END]");
    EXPECT_TRUE(panel->is_closed());
}

// Light-control messages (report id 02) for the screen backlight (light type 1).
std::size_t screen_backlight_writes(const std::vector<MemoryPanel::Written>& written) {
    return static_cast<std::size_t>(std::count_if(written.begin(), written.end(), [](const auto& w) {
        return w.bytes.size() == 14 && w.bytes[0] == 0x02 && w.bytes[7] == 1;
    }));
}

TEST_F(KeyWaitTest, KeepAliveDeadlineEndsTheWaitEarly) {
    options.keepalive_interval = 0.12;  // not a multiple of the stop check
    start_run();
    panel->clear_written();
    ASSERT_TRUE(panel->wait_for([](const auto& w) { return screen_backlight_writes(w) >= 3; }, 5s))
        << "the keep-alive is due while no report arrives";
    // The loop shortened at least one wait to the keep-alive's deadline instead of
    // sleeping through it in a full stop-check wait.
    const auto reads = panel->timed_reads();
    EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), [](const auto& r) {
        return r.waited && !r.woken_by_report && r.timeout_ms > 0 && r.timeout_ms < STOP_CHECK_MS;
    }));
    EXPECT_FALSE(SHUTDOWN_REQUESTED.is_set());
}

TEST_F(KeyWaitTest, HeldBacklightKeyRepeatsWhileNoReportArrives) {
    start_run();
    // Down in two reports (the debounce), then the panel stays silent while the key is held.
    panel->push_report(MemoryPanel::key_report({BRT_PLUS}));
    panel->push_report(MemoryPanel::key_report({BRT_PLUS}));
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 18/24", 3s)) << "the press";
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 19/24", 3s)) << "the repeat after the hold delay";
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 20/24", 3s)) << "the next repeat";
    EXPECT_EQ(panel->pending_reports(), 0u);
    const auto reads = panel->timed_reads();
    EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), [](const auto& r) {
        return r.waited && !r.woken_by_report && r.timeout_ms > 0 && r.timeout_ms < STOP_CHECK_MS;
    })) << "a wait ended at the repeat's deadline";
    panel->push_report(MemoryPanel::key_report({}));
    ASSERT_TRUE(panel->wait_for_blocked_reader(2s));
    const int steps = logs.count("[PFP BRT] screen/key backlight step");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(logs.count("[PFP BRT] screen/key backlight step"), steps) << "the release ends the repeat";
}

}  // namespace
}  // namespace torvane::testing
