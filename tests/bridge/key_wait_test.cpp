// SPDX-License-Identifier: MIT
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
    stop.request_stop();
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

// A deadline 31.25 ms ahead (exact in binary): the wait for it is rounded up to 32 ms.
constexpr double NEAR_DEADLINE = 0.03125;
constexpr int NEAR_DEADLINE_WAIT_MS = 32;

// Whether a read from the first_read-th on waited its full time-out of timeout_ms.
bool waited_until(const std::vector<MemoryPanel::TimedRead>& reads, int timeout_ms, std::size_t first_read = 0) {
    return std::any_of(reads.begin() + static_cast<std::ptrdiff_t>(std::min(first_read, reads.size())), reads.end(),
                       [timeout_ms](const auto& r) {
        return r.waited && !r.woken_by_report && r.timeout_ms == timeout_ms;
    });
}

TEST_F(KeyWaitTest, KeepAliveDeadlineEndsTheWaitEarly) {
    use_manual_clock();
    start_run();
    ASSERT_TRUE(panel->wait_for_blocked_reader(2s)) << "the loop has taken its start time";
    panel->clear_written();
    clock.advance(HID_BRIGHTNESS_KEEPALIVE_SECONDS - NEAR_DEADLINE);
    ASSERT_TRUE(wait_loop_passes(3));
    // The loop shortens its wait to the keep-alive's deadline instead of sleeping through it
    // in a full stop-check wait.
    EXPECT_TRUE(waited_until(panel->timed_reads(), NEAR_DEADLINE_WAIT_MS));
    EXPECT_EQ(screen_backlight_writes(panel->written()), 0u) << "not due yet";
    clock.advance(NEAR_DEADLINE);
    ASSERT_TRUE(panel->wait_for([](const auto& w) { return screen_backlight_writes(w) >= 1; }, 5s))
        << "the keep-alive is due while no report arrives";
    EXPECT_EQ(panel_lost_calls(), 0);
}

// The hold-to-repeat's timing on the run's clock: the first repeat at the hold delay, the
// next one interval later, with the waits ending at those deadlines; none after the release.
TEST_F(KeyWaitTest, HeldBacklightKeyRepeatsOnTheRunsClock) {
    use_manual_clock();
    start_run();
    panel->push_report(MemoryPanel::key_report({BRT_PLUS}));
    panel->push_report(MemoryPanel::key_report({BRT_PLUS}));
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 18/24", 3s)) << "the press";

    clock.advance(PFP_BRT_HOLD_DELAY - NEAR_DEADLINE);
    ASSERT_TRUE(wait_loop_passes(3));
    EXPECT_FALSE(logs.contains("[PFP BRT] screen/key backlight step 19/24")) << "no repeat before the hold delay";
    EXPECT_TRUE(waited_until(panel->timed_reads(), NEAR_DEADLINE_WAIT_MS)) << "the wait ends at the hold delay";
    clock.advance(NEAR_DEADLINE);
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 19/24", 3s)) << "the repeat after the hold delay";

    const std::size_t reads_so_far = panel->timed_reads().size();
    clock.advance(PFP_BRT_REPEAT_INTERVAL - NEAR_DEADLINE);
    ASSERT_TRUE(wait_loop_passes(3));
    EXPECT_FALSE(logs.contains("[PFP BRT] screen/key backlight step 20/24")) << "no repeat before the interval";
    EXPECT_TRUE(waited_until(panel->timed_reads(), NEAR_DEADLINE_WAIT_MS, reads_so_far))
        << "the wait ends at the next repeat";
    clock.advance(2 * NEAR_DEADLINE);
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 20/24", 3s)) << "the next repeat";
    EXPECT_EQ(panel->pending_reports(), 0u) << "the repeats came without a report";

    panel->push_report(MemoryPanel::key_report({}));
    ASSERT_TRUE(wait_loop_passes(2));
    const int steps = logs.count("[PFP BRT] screen/key backlight step");
    clock.advance(1.0);
    ASSERT_TRUE(wait_loop_passes(3));
    EXPECT_EQ(logs.count("[PFP BRT] screen/key backlight step"), steps) << "the release ends the repeat";
}

// The same on the program's clock, in real time.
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
