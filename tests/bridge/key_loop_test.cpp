// SPDX-License-Identifier: MIT
// The key relay's decisions, fed with reports and times directly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "bridge/key_loop.hpp"
#include "log_capture.hpp"
#include "memory_panel.hpp"

namespace torvane {
namespace {

using testing::MemoryPanel;

// Stands in for the run's actions and records every call, so a test can check exactly what the key
// loop decided without a simulator.
struct Recorder : KeyLoopActions {
    // Each entry holds the codes of one send_code or send_codes call, so a sequence sent in one
    // call stays one entry.
    std::vector<std::vector<int>> sent;  // one entry per send call
    // Each backlight step's delta, in call order.
    std::vector<int> steps;
    // Returned by effective_atc_altn(): 0 makes ATC send its plain code, 1 makes it send the
    // alternative sequence.
    int atc_altn = 0;
    void step_backlight(int delta) override { steps.push_back(delta); }
    void send_code(int code) override { sent.push_back({code}); }
    void send_codes(std::span<const int> codes) override { sent.emplace_back(codes.begin(), codes.end()); }
    int effective_atc_altn() override { return atc_altn; }
};

// Key positions as (byte index, bit) in a key report; byte 0 is the report id.
constexpr std::pair<int, int> EXEC{4, 0}, LSKL1{1, 0}, LSKR6{2, 3}, CLR{9, 6}, ATC{2, 7}, BRT_PLUS{3, 2},
    BRT_MINUS{3, 1}, KEY_A{6, 1}, KEY_B{6, 2};

class KeyLoopTest : public ::testing::Test {
protected:
    // Builds a report with exactly the given keys down and hands it to the loop at time at, in
    // seconds.
    void feed(std::initializer_list<std::pair<int, int>> down, double at) {
        auto r = MemoryPanel::key_report(down);
        loop.on_report(r, at, rec);
    }
    StatusLog status;
    testing::LogCapture logs{status, true};
    // Each test gets a fresh loop built from the built-in map, so no press, cooldown or hold
    // carries over between tests.
    KeyLoop loop{load_map(status), status};
    Recorder rec;
};

// The built-in map has 71 positions, 12 of them line-select keys and 69 with a simulator code.
TEST(KeyMapTest, TablesHaveTheDocumentedSizes) {
    StatusLog status;
    testing::LogCapture logs{status, true};
    const KeyMap map = load_map(status);
    EXPECT_EQ(map.size(), 71u);
    EXPECT_TRUE(logs.contains("[MAP] loaded 71 built-in bitpos (<17)"));
    KeyLoop loop(map, status);
    EXPECT_EQ(loop.lsk_set().size(), 12u);
    EXPECT_EQ(loop.code_count(), 69u);
    EXPECT_TRUE(logs.contains(
        "[MAP] LSK bitpos: [(1, 0), (1, 1), (1, 2), (1, 3), (1, 4), (1, 5), (1, 6), (1, 7), (2, 0), (2, 1), (2, 2), (2, 3)]"));
    EXPECT_TRUE(logs.contains("[MAP] resolvable to PSX codes: 69"));
}

// Digits map to 0-9 and letters to 10-35 in either case; LSKL1-6 are 41-46 and LSKR1-6 are 51-56.
// Names with a slash or space also resolve without it. BRT+, BRT-, LSKL7 and the empty name have
// no code.
TEST(KeyMapTest, NamesResolveToSimulatorCodes) {
    struct Case {
        const char* name;
        std::optional<int> code;
    } cases[] = {
        {"0", 0},        {"9", 9},       {"A", 10},       {"z", 35},        {"LSKL1", 41},    {"LSKL6", 46},
        {"LSKR1", 51},   {"lskr6", 56},  {"SP", 36},      {"DEL", 37},      {"/", 38},        {"CLR", 39},
        {"EXEC", 40},    {"MENU", 47},   {"NAV/RAD", 48}, {"NAVRAD", 48},   {"PREV", 49},     {"NEXT", 50},
        {"INIT REF", 57}, {"INITREF", 57}, {"INIT", 57},  {"ROUTE", 58},    {"DEP/ARR", 59},  {"DEPARR", 59},
        {"ATC", 60},     {"VNAV", 61},   {"FIX", 62},     {"LEGS", 63},     {"HOLD", 64},     {"FMC", 65},
        {"PROG", 66},    {".", 67},      {"+", 68},       {"+/-", 68},      {"BRT+", std::nullopt},
        {"BRT-", std::nullopt},          {"LSKL7", std::nullopt},           {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(psx_code_for_name(c.name), c.code) << c.name;
    // CLR (39) and ATC (60) need a release code; EXEC (40) does not. The cooldown and ATC tests
    // below depend on this.
    EXPECT_TRUE(needs_release(39));
    EXPECT_TRUE(needs_release(60));
    EXPECT_FALSE(needs_release(40));
}

// A position only counts when its byte is inside the report and its byte index is below 17: in the
// full report, (17, 0) is dropped; in the two-byte report, only byte 1 exists, so (9, 6) is
// dropped.
TEST(KeyMapTest, PressedFromMappingHonoursReportLengthAndByteLimit) {
    std::set<KeyPos> mapped = {{1, 0}, {9, 6}, {16, 7}, {17, 0}};
    std::vector<std::uint8_t> full(64, 0xFF);
    EXPECT_EQ(pressed_from_mapping(full, mapped), (std::set<KeyPos>{{1, 0}, {9, 6}, {16, 7}}));
    std::vector<std::uint8_t> short_report = {1, 0x01};
    EXPECT_EQ(pressed_from_mapping(short_report, mapped), (std::set<KeyPos>{{1, 0}}));
}

// An ordinary key is pressed only when two reports in a row show it down; further reports while it
// is held send nothing more.
TEST_F(KeyLoopTest, KeyOutsideLskSetNeedsTwoConsecutiveReports) {
    feed({EXEC}, 0.0);
    EXPECT_TRUE(rec.sent.empty());
    feed({EXEC}, 0.01);
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0], std::vector<int>{40});
    EXPECT_TRUE(logs.contains("[HID] (4, 0) EXEC -> 40"));
    feed({EXEC}, 0.02);  // still held: no second press
    EXPECT_EQ(rec.sent.size(), 1u);
}

// Each press shows in a single report followed by an empty one, so neither reaches two in a row.
TEST_F(KeyLoopTest, SingleReportBlipOfOrdinaryKeyIsIgnored) {
    feed({KEY_A}, 0.0);
    feed({}, 0.01);
    feed({KEY_A}, 0.2);
    feed({}, 0.21);
    EXPECT_TRUE(rec.sent.empty());
}

// Line-select keys are sent on the first report that shows them: LSKL1 as 41 and LSKR6 as 56.
TEST_F(KeyLoopTest, LineSelectKeysCountAtOnce) {
    feed({LSKL1}, 0.0);
    feed({}, 0.01);
    feed({LSKR6}, 0.2);
    ASSERT_EQ(rec.sent.size(), 2u);
    EXPECT_EQ(rec.sent[0], std::vector<int>{41});
    EXPECT_EQ(rec.sent[1], std::vector<int>{56});
}

// The accepted press at 0.01 starts the cooldown. The press at 0.04 is only 0.03 s later, so it is
// dropped, but its release still sends -1. The press at 0.21 is 0.2 s after 0.01 and is accepted.
// There is no release after it, so the list ends with 39.
TEST_F(KeyLoopTest, PressWithinCooldownIsIgnoredButReleaseStillCounts) {
    feed({CLR}, 0.00);
    feed({CLR}, 0.01);  // press at 0.01
    feed({}, 0.02);     // release
    feed({CLR}, 0.03);
    feed({CLR}, 0.04);  // second press 30 ms after the first: ignored
    feed({}, 0.05);     // its release still sends -1
    feed({CLR}, 0.20);
    feed({CLR}, 0.21);  // accepted again (0.2 s after the last accepted press)
    const std::vector<std::vector<int>> expected = {{39}, {-1}, {-1}, {39}};
    EXPECT_EQ(rec.sent, expected);
    EXPECT_EQ(logs.count("[HID] release CLR -> -1"), 2);
}

// Each case uses a fresh loop and recorder, so the first case's cooldown and state cannot affect
// the second. With altn 1, FMC (65) and LSKL2 (42) go out in one call. Both cases end with the
// release code -1.
TEST_F(KeyLoopTest, AtcSendsPlainCodeOrAltnSequenceAndAlwaysReleases) {
    struct Case {
        int altn;
        std::vector<int> press;
    } cases[] = {{0, {60}}, {1, {65, 42}}};
    for (const auto& c : cases) {
        KeyLoop fresh(load_map(status), status);
        Recorder r;
        r.atc_altn = c.altn;
        auto down = MemoryPanel::key_report({ATC});
        auto up = MemoryPanel::key_report({});
        fresh.on_report(down, 0.0, r);
        fresh.on_report(down, 0.01, r);
        fresh.on_report(up, 0.02, r);
        ASSERT_EQ(r.sent.size(), 2u) << "altn " << c.altn;
        EXPECT_EQ(r.sent[0], c.press) << "one send call, the sequence kept together";
        EXPECT_EQ(r.sent[1], std::vector<int>{-1});
    }
    EXPECT_TRUE(logs.contains("[ATC ALTN] ATC key replaced by FMC COMM, LSKL2"));
}

// Both keys are sent, A as 10 and B as 11; a set is compared because the order of the two sends is
// not checked.
TEST_F(KeyLoopTest, TwoKeysInOneReportAreBothSent) {
    feed({KEY_A, KEY_B}, 0.0);
    feed({KEY_A, KEY_B}, 0.01);
    ASSERT_EQ(rec.sent.size(), 2u);
    std::set<int> codes = {rec.sent[0][0], rec.sent[1][0]};
    EXPECT_EQ(codes, (std::set<int>{10, 11}));
}

// Setting byte 0 to 2 gives a report id the loop ignores.
TEST_F(KeyLoopTest, OtherReportIdsChangeNothing) {
    auto r = MemoryPanel::key_report({EXEC});
    r[0] = 2;
    loop.on_report(r, 0.0, rec);
    loop.on_report(r, 0.01, rec);
    // Had those counted, this single report would complete a press.
    feed({EXEC}, 0.02);
    EXPECT_TRUE(rec.sent.empty());
}

// Reports come every 5 ms, so the upper tolerances allow one report period beyond each interval.
// After the release, another second of empty reports adds no steps and the hold direction is 0.
TEST_F(KeyLoopTest, BacklightHoldRepeatsAfterHalfSecondThenAtRepeatInterval) {
    // Reports every 5 ms for 1.5 s with BRT+ held.
    double t = 0.0;
    std::vector<double> step_times;
    for (; t < 1.5; t += 0.005) {
        const std::size_t before = rec.steps.size();
        feed({BRT_PLUS}, t);
        if (rec.steps.size() > before) step_times.push_back(t);
    }
    ASSERT_GE(step_times.size(), 3u);
    EXPECT_NEAR(step_times[0], 0.005, 1e-9);  // the press (second stable report)
    EXPECT_GE(step_times[1] - step_times[0], PFP_BRT_HOLD_DELAY - 1e-9);
    EXPECT_LT(step_times[1] - step_times[0], PFP_BRT_HOLD_DELAY + 0.006);
    for (std::size_t i = 2; i < step_times.size(); ++i) {
        EXPECT_GE(step_times[i] - step_times[i - 1], PFP_BRT_REPEAT_INTERVAL - 1e-9);
        EXPECT_LT(step_times[i] - step_times[i - 1], PFP_BRT_REPEAT_INTERVAL + 0.006);
    }
    for (int d : rec.steps) EXPECT_EQ(d, +1);
    EXPECT_TRUE(rec.sent.empty()) << "backlight keys send nothing to the simulator";
    feed({}, t);
    const std::size_t after_release = rec.steps.size();
    feed({}, t + 1.0);
    EXPECT_EQ(rec.steps.size(), after_release);
    EXPECT_EQ(loop.hold_direction(), 0);
}

// The hold timer restarts at the BRT- press, so the next repeat is timed from 0.31, not 0.01.
// Releasing BRT+ at 0.85 ends the repeat even though BRT- is still held.
TEST_F(KeyLoopTest, PressingTheOtherBacklightKeyTakesTheHoldOver) {
    feed({BRT_PLUS}, 0.0);
    feed({BRT_PLUS}, 0.01);  // +1 step, hold up
    feed({BRT_PLUS, BRT_MINUS}, 0.30);
    feed({BRT_PLUS, BRT_MINUS}, 0.31);  // -1 step, hold now down from 0.31
    EXPECT_EQ(rec.steps, (std::vector<int>{+1, -1}));
    feed({BRT_PLUS, BRT_MINUS}, 0.70);  // 0.69 s after the first press but only 0.39 s after BRT-
    EXPECT_EQ(rec.steps.size(), 2u);
    feed({BRT_PLUS, BRT_MINUS}, 0.82);  // 0.51 s after BRT-: repeat downwards
    EXPECT_EQ(rec.steps, (std::vector<int>{+1, -1, -1}));
    feed({BRT_MINUS}, 0.85);  // releasing either key ends the repeat
    feed({BRT_MINUS}, 2.0);
    EXPECT_EQ(rec.steps.size(), 3u);
}

// Two reports 5 s apart still count as consecutive, because only the reports themselves are
// compared.
TEST_F(KeyLoopTest, EmptyReadsDoNotBreakAStableSequence) {
    // The run only feeds reports that arrived; gaps between them change nothing.
    feed({EXEC}, 0.0);
    feed({EXEC}, 5.0);
    EXPECT_EQ(rec.sent.size(), 1u);
}

// With no reports after the press, every step comes from on_idle at next_deadline(): the first
// after the hold delay, then one per repeat interval.
TEST_F(KeyLoopTest, HeldBacklightKeyRepeatsAtItsDeadlinesWithoutFurtherReports) {
    // The panel reports a key once when it goes down (twice for the debounce) and stays
    // silent while it is held; the loop then wakes at the deadline the hold gives it.
    EXPECT_FALSE(loop.next_deadline()) << "no hold, no deadline";
    feed({BRT_PLUS}, 10.0);
    feed({BRT_PLUS}, 10.01);
    ASSERT_EQ(rec.steps.size(), 1u);
    ASSERT_TRUE(loop.next_deadline());
    EXPECT_NEAR(*loop.next_deadline(), 10.01 + PFP_BRT_HOLD_DELAY, 1e-9);

    // A wake-up 1 ms before the deadline must not step.
    loop.on_idle(10.01 + PFP_BRT_HOLD_DELAY - 0.001, rec);  // a stop check just before it
    EXPECT_EQ(rec.steps.size(), 1u);
    std::vector<double> step_times{10.01};
    for (int i = 0; i < 4; ++i) {
        const double due = *loop.next_deadline();
        loop.on_idle(due, rec);
        step_times.push_back(due);
    }
    ASSERT_EQ(rec.steps, (std::vector<int>{+1, +1, +1, +1, +1}));
    EXPECT_NEAR(step_times[1] - step_times[0], PFP_BRT_HOLD_DELAY, 1e-9);
    for (std::size_t i = 2; i < step_times.size(); ++i)
        EXPECT_NEAR(step_times[i] - step_times[i - 1], PFP_BRT_REPEAT_INTERVAL, 1e-9) << i;

    // The release is fed just before the next deadline, so no step is due and next_deadline()
    // becomes empty.
    feed({}, *loop.next_deadline() - 0.01);  // released: no more deadlines, idle wake-ups change nothing
    EXPECT_FALSE(loop.next_deadline());
    loop.on_idle(20.0, rec);
    EXPECT_EQ(rec.steps.size(), 5u);
}

// The idle call between the two EXEC reports does not reset the debounce. Idle at 2.0 after the
// CLR press sends no -1, so only 40 and 39 are recorded.
TEST_F(KeyLoopTest, IdleWakeUpsNeitherPressNorReleaseKeys) {
    feed({EXEC}, 0.0);
    loop.on_idle(0.01, rec);
    feed({EXEC}, 0.02);
    EXPECT_EQ(rec.sent, (std::vector<std::vector<int>>{{40}})) << "a time-out does not break the sequence";
    feed({CLR}, 1.0);
    feed({CLR}, 1.01);
    loop.on_idle(2.0, rec);
    EXPECT_EQ(rec.sent.size(), 2u) << "a time-out is no release";
}

}  // namespace
}  // namespace torvane
