// SPDX-License-Identifier: MIT
// The screen relay: debounced frames from the row cache, the frames sent at once, the
// brightness bar and the about screen, blanking, frame failures and stopping.
#include <functional>

#include "psx_test_server.hpp"
#include "sim_test_fixture.hpp"
#include "manual_clock.hpp"
#include "step_pause.hpp"

#include "core/errors.hpp"

namespace torvane::testing {
namespace {

using ScreenRelayTest = SimLinkTest;

std::string bar(int step) { return brightness_overlay_line(step); }

// The relay's timers on a clock the test moves: the debounce is checked to the
// millisecond without waiting, and without the test's own timing at stake.
class ManualClockRelayTest : public ScreenRelayTest {
protected:
    // Sums of clock steps carry rounding: a deadline counts as reached EPS past it, and a
    // frame seen in a 1 ms step may be due anywhere in that step.
    static constexpr double EPS = 1e-9;
    static constexpr double STEP = 0.0011;
    void advance(double s) {
        clock.advance(s);
        ASSERT_TRUE(sender.settle_timers(5.0)) << "the timer thread did not settle";
    }
    ManualClock clock;
    SenderProbe sender{session, "127.0.0.1", 1, &screen, &lights, 0.03, clock};
};

TEST_F(ManualClockRelayTest, FourteenRowsInABurstGiveOneFrameAfterTheLast) {
    std::vector<std::string> rows;
    for (int i = 0; i < 14; ++i) {
        rows.push_back("ROW " + std::to_string(i));
        sender.feed("Qs" + std::to_string(62 + i) + "=" + rows.back() + "\n");
        advance(0.002);  // rows of a page arrive a little apart
    }
    advance(FMC_DEBOUNCE_SECONDS - 0.002 - 0.001);
    EXPECT_EQ(screen.frame_count(), 0u) << "1 ms before the debounce after the last row";
    advance(0.001 + EPS);
    ASSERT_EQ(screen.frame_count(), 1u) << "the debounce after the last row";
    const auto frame = screen.last_frame();
    EXPECT_EQ(frame.lines, rows);
    ASSERT_TRUE(frame.colors.has_value());
    EXPECT_EQ(*frame.colors, std::vector<std::string>(14, ""));
    EXPECT_TRUE(logs.contains("[FMC] frame queued"));
    advance(1.0);
    EXPECT_EQ(screen.frame_count(), 1u) << "one frame for the whole burst";
}

TEST_F(ManualClockRelayTest, RowsArrivingWithoutPauseStillReachThePanelAtTheMaximumWait) {
    // A row every 20 ms keeps restarting the 50 ms debounce; the maximum wait from the
    // first due row sends the frame all the same.
    std::vector<double> frame_times;
    double t = 0.0;
    int n = 0;
    for (; t < 1.0; t += 0.02) {
        sender.feed("Qs62=VALUE " + std::to_string(n++) + "\n");
        for (int ms = 0; ms < 20; ++ms) {
            const std::size_t before = screen.frame_count();
            advance(0.001);
            if (screen.frame_count() > before) frame_times.push_back(t + (ms + 1) * 0.001);
        }
    }
    ASSERT_GE(frame_times.size(), 4u);
    EXPECT_NEAR(frame_times[0], FMC_DEBOUNCE_MAX_WAIT_SECONDS, STEP);
    for (std::size_t i = 1; i < frame_times.size(); ++i) {
        // From the row that made the frame due (at most 20 ms after the last frame).
        EXPECT_LE(frame_times[i] - frame_times[i - 1], FMC_DEBOUNCE_MAX_WAIT_SECONDS + 0.02 + STEP) << i;
        EXPECT_GE(frame_times[i] - frame_times[i - 1], FMC_DEBOUNCE_MAX_WAIT_SECONDS - STEP) << i;
    }
    advance(FMC_DEBOUNCE_SECONDS);
    EXPECT_EQ(screen.last_frame().lines[0], "VALUE " + std::to_string(n - 1)) << "the last row after the debounce";
}

TEST_F(ManualClockRelayTest, BrightnessBarEndsItsTimeAfterTheLastStep) {
    sender.feed("Qs75=SCRATCH\n");
    advance(FMC_DEBOUNCE_SECONDS);
    ASSERT_EQ(screen.frame_count(), 1u);
    screen.clear();
    sender.show_brightness_overlay(5);
    advance(1.0);
    sender.show_brightness_overlay(6);  // the bar's time starts again from here
    ASSERT_EQ(screen.frame_count(), 2u);
    advance(BRIGHTNESS_OVERLAY_SECONDS - 0.001);
    EXPECT_EQ(screen.frame_count(), 2u) << "still within the bar's time after the last step";
    EXPECT_TRUE(sender.brightness_overlay_on());
    advance(0.001 + EPS);
    ASSERT_EQ(screen.frame_count(), 3u);
    EXPECT_EQ(screen.last_frame().lines[13], "SCRATCH");
    EXPECT_FALSE(sender.brightness_overlay_on());
}

// The real clock, end to end over TCP: the same burst, one frame, after the debounce.
TEST_F(ScreenRelayTest, FourteenRowsOverTheConnectionGiveOneFrameAfterTheLastInRealTime) {
    PsxTestServer server;
    auto sender = make_sender(server.port());
    sender->start();
    ASSERT_TRUE(server.wait_for_connections(1, 3s));
    std::string burst;
    std::vector<std::string> rows;
    for (int i = 0; i < 14; ++i) {
        rows.push_back("ROW " + std::to_string(i));
        burst += "Qs" + std::to_string(62 + i) + "=" + rows.back() + "\n";
    }
    server.send(burst);
    ASSERT_TRUE(eventually([&] { return sender->fmc_line(75) == "ROW 13"; }));
    const auto last_row_seen = std::chrono::steady_clock::now();
    ASSERT_TRUE(screen.wait_for_frames(1, 2s));
    std::this_thread::sleep_for(200ms);
    const auto frames = screen.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].lines, rows);
    EXPECT_GE(seconds_between(last_row_seen, frames[0].at), 0.040);
    sender->stop();
}

TEST_F(ScreenRelayTest, ColourRowSchedulesAFrameWithOrWithoutColourRows) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qs62=TOP\nQs500=gwgw\n");
    ASSERT_TRUE(screen.wait_for_frames(1, 1s));
    ASSERT_TRUE(screen.last_frame().colors.has_value());
    EXPECT_EQ((*screen.last_frame().colors)[0], "gwgw");

    session.runtime_config.set_from_qi248(true, false);  // a CRT unit: every cell in the CDU colour
    sender.feed("Qs501=wwww\n");
    ASSERT_TRUE(screen.wait_for_frames(2, 1s));
    EXPECT_FALSE(screen.last_frame().colors.has_value());
    EXPECT_EQ(screen.last_frame().lines[0], "TOP");
    EXPECT_EQ(sender.fmc_color_line(501), "wwww");
}

TEST_F(ScreenRelayTest, InactiveCduRowsAreKeptAndShownOnSwitching) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qs76=CENTER TOP\nQs89=CENTER PAD\nQs514=yyyy\n");
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(screen.frame_count(), 0u);
    ASSERT_TRUE(sender.set_active_cdu("c"));
    ASSERT_EQ(screen.frame_count(), 1u);  // at once, on this thread
    const auto f = screen.last_frame();
    EXPECT_EQ(f.lines[0], "CENTER TOP");
    EXPECT_EQ(f.lines[13], "CENTER PAD");
    EXPECT_EQ((*f.colors)[0], "yyyy");
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'C');
    EXPECT_FALSE(sender.set_active_cdu("X"));
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'C');
    EXPECT_EQ(screen.frame_count(), 1u);
}

// A row of the Center CDU arrives while the panel switches to it. The receive thread is
// held after it has looked at the row and before it stores it; the switch runs in that gap
// and its frame cannot carry the row. The row's own frame must then follow.
TEST_F(ScreenRelayTest, RowForTheCduBeingSwitchedToIsShownWhenTheSwitchComesFirst) {
    struct Case {
        const char* line;
        std::function<std::string(const RecordedFrame&)> shown;
        const char* value;
    };
    const Case cases[] = {
        {"Qs76=CENTER TOP\n", [](const RecordedFrame& f) { return f.lines[0]; }, "CENTER TOP"},
        {"Qs514=gwgw\n", [](const RecordedFrame& f) { return f.colors ? (*f.colors)[0] : std::string("none"); },
         "gwgw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        session.runtime_config.reset();
        screen.clear();
        SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
        StepPause pause("screen row store");
        sender.set_step_hook(pause.hook());
        std::thread rx([&] {
            pause.hold_this_thread();
            sender.feed(c.line);
        });
        ASSERT_TRUE(pause.wait_held(3s));
        ASSERT_TRUE(sender.set_active_cdu("C"));
        ASSERT_EQ(screen.frame_count(), 1u);
        EXPECT_EQ(c.shown(screen.last_frame()), "") << "the switch came before the row was stored";
        pause.release();
        rx.join();
        EXPECT_TRUE(eventually([&] { return c.shown(screen.last_frame()) == c.value; }, 2000ms))
            << "the row was stored but never shown";
    }
}

TEST_F(ScreenRelayTest, RowValuesKeepEqualsSignsAndBadRowsChangeNothing) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qs62=A=B\n");
    EXPECT_EQ(sender.fmc_line(62), "A=B");
    ASSERT_TRUE(screen.wait_for_frames(1, 1s));
    sender.feed("Qs20=X\nQs104=X\nQs499=X\nQs542=X\nQsx=1\nQs=1\nQs6 2=X\n");
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(screen.frame_count(), 1u);
    for (int qs = 62; qs <= 103; ++qs) EXPECT_EQ(sender.fmc_line(qs), qs == 62 ? "A=B" : "") << qs;
    for (int qs = 500; qs <= 541; ++qs) EXPECT_EQ(sender.fmc_color_line(qs), "") << qs;
}

TEST_F(ScreenRelayTest, BrightnessStepsSendAtOnceAndTheBarEndsAfterTheLastStep) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qs75=SCRATCH\nQs513=gggggggggggggggggggggggg\n");
    ASSERT_TRUE(screen.wait_for_frames(1, 1s));
    screen.clear();
    sender.show_brightness_overlay(5);
    sender.show_brightness_overlay(6);
    sender.show_brightness_overlay(7);
    const auto third = std::chrono::steady_clock::now();
    ASSERT_EQ(screen.frame_count(), 3u);
    const auto frames = screen.frames();
    EXPECT_EQ(frames[0].lines[13], bar(5));
    EXPECT_EQ(frames[1].lines[13], bar(6));
    EXPECT_EQ(frames[2].lines[13], bar(7));
    EXPECT_EQ((*frames[2].colors)[13], std::string(24, 'w'));
    EXPECT_EQ(sender.fmc_color_line(513), std::string(24, 'g'));
    EXPECT_EQ(sender.fmc_line(75), "SCRATCH");

    ASSERT_TRUE(screen.wait_for_frames(4, 4s));
    const auto end = screen.last_frame();
    EXPECT_GE(seconds_between(third, end.at), 2.1);
    EXPECT_EQ(end.lines[13], "SCRATCH");
    EXPECT_EQ((*end.colors)[13], std::string(24, 'g'));
    EXPECT_FALSE(sender.brightness_overlay_on());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(screen.frame_count(), 4u);
}

TEST_F(ScreenRelayTest, AboutScreenHoldsFramesAndTheBarShowsAfterItOnlyInTime) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qs75=PAD\n");
    ASSERT_TRUE(screen.wait_for_frames(1, 1s));
    screen.clear();
    sender.show_about_overlay();
    EXPECT_EQ(screen.welcome_count(), 1u);
    const auto t0 = std::chrono::steady_clock::now();
    sender.show_brightness_overlay(3);
    sender.feed("Qs62=NEW\nQi89=0\n");
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(screen.frame_count(), 0u);
    sender.hide_about_overlay();
    ASSERT_EQ(screen.frame_count(), 1u);
    EXPECT_EQ(screen.last_frame().lines[0], "NEW");
    EXPECT_EQ(screen.last_frame().lines[13], bar(3));

    // The bar ends while the about screen shows again: nothing is sent then, and the
    // frame after it has no bar.
    sender.show_about_overlay();
    std::this_thread::sleep_until(t0 + 2500ms);
    EXPECT_EQ(screen.frame_count(), 1u);
    sender.hide_about_overlay();
    ASSERT_EQ(screen.frame_count(), 2u);
    EXPECT_EQ(screen.last_frame().lines[13], "PAD");
}

TEST_F(ScreenRelayTest, BlankedCduShowsAnEmptyScreenUntilItsValueIsZero) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qs62=LEFT\nQs500=wwww\n");
    ASSERT_TRUE(screen.wait_for_frames(1, 1s));
    sender.feed("Qi89=1\n");
    ASSERT_EQ(screen.frame_count(), 2u);
    EXPECT_EQ(screen.last_frame().lines, std::vector<std::string>(14, ""));
    EXPECT_FALSE(screen.last_frame().colors.has_value());
    EXPECT_TRUE(logs.contains("[CDU BLANK] Qi89 CDU L=1"));
    EXPECT_TRUE(logs.contains("[CDU BLANK] CDU L screen blanked value=1"));
    sender.feed("Qi89=1\n");  // unchanged: nothing
    EXPECT_EQ(screen.frame_count(), 2u);
    sender.show_brightness_overlay(0);
    EXPECT_EQ(screen.last_frame().lines[13], bar(0));
    EXPECT_FALSE(screen.last_frame().colors.has_value());
    sender.feed("Qi89=0\n");
    EXPECT_EQ(screen.last_frame().lines[0], "LEFT");

    // Another CDU's blank value is kept and takes effect when it becomes active.
    const auto before = screen.frame_count();
    sender.feed("Qi90=2\n");
    EXPECT_EQ(screen.frame_count(), before);
    EXPECT_EQ(sender.cdu_blank_value('C'), 2);
    sender.set_active_cdu("C");
    EXPECT_EQ(screen.last_frame().lines[0], "");
    EXPECT_TRUE(logs.contains("[CDU BLANK] CDU C screen blanked value=2"));
}

TEST_F(ScreenRelayTest, FrameFailuresDropTheFrameOrReachTheCaller) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    screen.set_failure([] { throw InvalidValueError("device Not Open"); });
    sender.show_brightness_overlay(1);
    EXPECT_TRUE(logs.contains("[HID] skipped FMC frame: device is no longer open"));
    screen.set_failure([] { throw IoError("write failed (errno 5)"); });
    sender.show_brightness_overlay(2);
    EXPECT_TRUE(logs.contains("[HID] skipped FMC frame after write failure: IOError: write failed (errno 5)"));
    screen.set_failure([] { throw InvalidValueError("bad cell"); });
    EXPECT_THROW(sender.show_brightness_overlay(3), InvalidValueError);
    screen.set_failure(nullptr);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(screen.frame_count(), 0u);  // dropped frames are not retried
    sender.show_brightness_overlay(4);
    EXPECT_EQ(screen.frame_count(), 1u);
}

TEST_F(ScreenRelayTest, NothingIsSentOnceTheBridgeIsStoppingOrTheLinkStopped) {
    {
        SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
        StopSource run_end;
        sender.set_run_stop(run_end.get_token());
        sender.show_brightness_overlay(3);
        EXPECT_EQ(screen.frame_count(), 1u) << "the run is still going";
        run_end.request_stop();
        sender.show_brightness_overlay(4);
        EXPECT_EQ(logs.count("[FMC] frame queued"), 2);
        EXPECT_EQ(screen.frame_count(), 1u) << "the run has ended";
    }

    // Frames flowing from the receive thread, timers and another thread while stop runs.
    PsxTestServer server;
    auto sender = make_sender(server.port());
    sender->start();
    ASSERT_TRUE(server.wait_for_connections(1, 3s));
    std::atomic<bool> run{true};
    std::thread feeder([&] {
        for (int i = 0; run; ++i) {
            server.send("Qs62=R" + std::to_string(i) + "\nQi89=" + std::to_string(i % 2) + "\n");
            std::this_thread::sleep_for(3ms);
        }
    });
    std::thread stepper([&] {
        for (int i = 0; run; ++i) {
            sender->show_brightness_overlay(i % 24);
            sender->set_active_cdu("L");
            std::this_thread::sleep_for(2ms);
        }
    });
    ASSERT_TRUE(screen.wait_for_frames(20, 3s));
    sender->stop();
    const auto after_stop = screen.frame_count();
    std::this_thread::sleep_for(400ms);
    run = false;
    feeder.join();
    stepper.join();
    EXPECT_EQ(screen.frame_count(), after_stop);
}

}  // namespace
}  // namespace torvane::testing
