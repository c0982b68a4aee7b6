// SPDX-License-Identifier: MIT
// The simulator's screen, lights and backlight as the panel shows them during a real run:
// the whole path from TCP lines through the screen relay and the display sender to the
// reports the panel decodes.
#include "bridge_fixture.hpp"

#include <gmock/gmock.h>

#include <array>

namespace torvane::testing {
namespace {

using ::testing::HasSubstr;

class BridgeScreenTest : public BridgeFixture {
protected:
    // Sends lines and waits long past the debounce; returns how many frames they caused.
    std::size_t frames_caused_by(const std::string& lines) {
        const std::size_t before = frame_count();
        server.send(lines);
        std::this_thread::sleep_for(300ms);
        return frame_count() - before;
    }
    static std::string padded(std::string s) {
        s.resize(24, ' ');
        return s;
    }
};

struct ScreenCase {
    const char* name;
    std::string setup;  // lines sent first (and settled)
    std::string lines;  // the lines under test
    std::size_t frames;  // frames they cause
    int row;             // a row to check afterwards (-1: none)
    std::string row_text;
    char cell_letter;  // format letter of the row's first cell (0: not checked)
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenCases : public BridgeScreenTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenCases, LinesBecomeFramesOrNot) {
    const ScreenCase& c = GetParam();
    start_run();
    if (!c.setup.empty()) frames_caused_by(c.setup);
    EXPECT_EQ(frames_caused_by(c.lines), c.frames);
    const auto d = decode();
    if (c.row >= 0) {
        EXPECT_EQ(row_text(d.display(), c.row), padded(c.row_text));
    }
    if (c.cell_letter) {
        EXPECT_EQ(d.display()[static_cast<std::size_t>(c.row * 24)].letter, c.cell_letter);
    }
    EXPECT_EQ(d.violations().count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, ScreenCases,
    ::testing::Values(
        ScreenCase{"ValueKeepsFurtherEqualSigns", "", "Qs62=A=B\n", 1, 0, "A=B", 'w'},
        ScreenCase{"InactiveCduRowsSendNothing", "", "Qs76=CENTER\nQs514=rrrr\n", 0, 0, "", 0},
        ScreenCase{"OutOfRangeAndUnreadableRowsChangeNothing", "Qs62=KEEP\n",
                   "Qs20=X\nQs104=X\nQs499=X\nQs542=X\nQsx=1\nQs=1\n", 0, 0, "KEEP", 0},
        ScreenCase{"ColourRowOnAnLcdUnitColoursTheCells", "Qs62=HELLO\n", "Qs500=mmmmm\n", 1, 0, "HELLO", 'm'},
        ScreenCase{"ColourRowOnACrtUnitStillSendsAFrameButAllGreen", "Qi248=8192\nQs62=HELLO\n", "Qs500=mmmmm\n", 1,
                   0, "HELLO", 'g'},
        ScreenCase{"BlankingTheActiveCduEmptiesTheScreen", "Qs62=HELLO\n", "Qi89=1\n", 1, 0, "", 0},
        ScreenCase{"BlankingAnotherCduSendsNothing", "Qs62=HELLO\n", "Qi90=2\n", 0, 0, "HELLO", 0},
        ScreenCase{"UnreadableValuesAreIgnored", "Qs62=HELLO\n", "Qi89=x\nQi248=\nQi86=zz\n", 0, 0, "HELLO", 0}));

TEST_F(BridgeScreenTest, SwitchingToABlankedCduShowsItBlankAtOnce) {
    start_run();
    frames_caused_by("Qs62=LEFT\nQs76=CENTER\nQi90=2\n");
    EXPECT_EQ(row_text(decode().display(), 0), padded("LEFT"));
    server.send("Qs75=CDU-C\n");
    ASSERT_TRUE(wait_received(2, "Qh401", 3s)) << "the scratchpad is cleared where the command was typed";
    const auto d = decode();
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'C');
    for (int r = 0; r < 14; ++r) EXPECT_EQ(row_text(d.display(), r), padded("")) << "row " << r;
}

// The panel's LEDs follow the active CDU: after "CDU-R" they show what the Right CDU sent
// last, not the Left CDU's lights that were on before.
TEST_F(BridgeScreenTest, SwitchingCduShowsTheNewCdusLightsAtOnce) {
    const auto leds_become = [this](const std::array<int, 5>& wanted) {
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (decode().lights().leds != wanted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        return decode().lights().leds;
    };
    constexpr std::array<int, 5> EXEC_AND_MSG{1, 0, 0, 1, 0};  // EXEC, DSPY, FAIL, MSG, OFST
    constexpr std::array<int, 5> ALL_OFF{};
    constexpr std::array<int, 5> OFST_ONLY{0, 0, 0, 0, 1};
    start_run();
    server.send("Qi88=0\nQi87=16\nQi86=9\n");
    ASSERT_EQ(leds_become(EXEC_AND_MSG), EXEC_AND_MSG);
    server.send("Qs75=CDU-R\n");
    ASSERT_TRUE(wait_received(1, "Qh401=39", 3s)) << "the command was not taken";
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'R');
    EXPECT_EQ(decode().lights().leds, ALL_OFF) << "the Right CDU's word is 0";
    server.send("Qs103=CDU-C\n");
    ASSERT_TRUE(wait_received(1, "Qh403=39", 3s)) << "the command was not taken";
    EXPECT_EQ(decode().lights().leds, OFST_ONLY) << "the Center CDU's word, sent while the Left CDU was active";
    EXPECT_EQ(decode().violations().count(), 0u);
}

TEST_F(BridgeScreenTest, ARowChangingEvery20MsStillReachesThePanelAtLeastEvery200Ms) {
    start_run();
    const std::size_t before = panel->written_count();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - t0 < 1s; ++i) {
        server.send("Qs62=CLOCK " + std::to_string(i) + "\n");
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(300ms);
    // The last report of each frame marks when the panel had it whole; a screen of one-byte
    // characters is always 16 frame reports.
    std::vector<std::chrono::steady_clock::time_point> frame_ends;
    const auto written = panel->written();
    std::size_t frame_reports = 0;
    for (std::size_t i = before; i < written.size(); ++i)
        if (written[i].bytes[0] == 0xF2 && ++frame_reports % 16 == 0) frame_ends.push_back(written[i].at);
    ASSERT_EQ(frame_reports % 16, 0u);
    ASSERT_GE(frame_ends.size(), 4u) << "a second of changes must not starve the panel";
    double longest = std::chrono::duration<double, std::milli>(frame_ends.front() - t0).count();
    for (std::size_t i = 1; i < frame_ends.size(); ++i)
        longest = std::max(longest, std::chrono::duration<double, std::milli>(frame_ends[i] - frame_ends[i - 1]).count());
    EXPECT_LE(longest, 260.0) << "a due frame goes out at the latest 200 ms after the row that made it due";
    EXPECT_THAT(row_text(decode().display(), 0), HasSubstr("CLOCK"));
}

// On the hand-moved clock: the frames come while the clock stands still, and the bar's
// time counts from the last step. (The end-to-end suite has the real-time case.)
TEST_F(BridgeScreenTest, BacklightStepsGiveImmediateFramesAndTheBarEndsAfterTheLast) {
    use_manual_clock();
    start_run();
    const std::size_t before = frame_count();
    constexpr double PAST_COOLDOWN = 0.125;
    for (int i = 0; i < 3; ++i) {
        tap({3, 1});  // BRT-
        ASSERT_TRUE(wait_frames(before + static_cast<std::size_t>(i) + 1, 3s)) << "step " << i;
        clock.advance(PAST_COOLDOWN);
    }
    EXPECT_EQ(decode().lights().screen_backlight, 148) << "16 - 3 = step 13";
    std::string bar;
    for (int i = 0; i < 14; ++i) bar += "\xE2\x96\x88";
    bar += std::string(9, ' ') + "+";
    EXPECT_EQ(row_text(decode().display(), 13), bar);
    clock.advance(1.8 - PAST_COOLDOWN);
    std::this_thread::sleep_for(200ms);  // time for a timer that fell due to run
    EXPECT_EQ(row_text(decode().display(), 13), bar) << "the bar stands 1.8 s after the last step";
    clock.advance(0.5);
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (row_text(decode().display(), 13) != padded("") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(row_text(decode().display(), 13), padded("")) << "and is gone 2.3 s after it";
}

}  // namespace
}  // namespace torvane::testing
