// The screen relay: debounced frames from the row cache, the frames sent at once, the
// brightness bar and the about screen, blanking, frame failures and stopping.
#include <functional>

#include "psx_test_server.hpp"
#include "sim_test_fixture.hpp"
#include "step_pause.hpp"

#include "core/errors.hpp"

namespace torvane::testing {
namespace {

using ScreenRelayTest = SimLinkTest;

std::string bar(int step) { return brightness_overlay_line(step); }

TEST_F(ScreenRelayTest, FourteenRowsInABurstGiveOneFrameAfterTheLast) {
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
    ASSERT_TRUE(frames[0].colors.has_value());
    EXPECT_EQ(*frames[0].colors, std::vector<std::string>(14, ""));
    EXPECT_GE(seconds_between(last_row_seen, frames[0].at), 0.040);
    EXPECT_TRUE(logs.contains("[FMC] frame queued"));
    sender->stop();
}

TEST_F(ScreenRelayTest, RowsArrivingWithoutPauseStillReachThePanel) {
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
    const auto start = std::chrono::steady_clock::now();
    int n = 0;
    while (seconds_between(start, std::chrono::steady_clock::now()) < 1.0) {
        sender.feed("Qs62=VALUE " + std::to_string(n++) + "\n");
        std::this_thread::sleep_for(20ms);
    }
    const std::string last = "VALUE " + std::to_string(n - 1);
    ASSERT_TRUE(eventually([&] { return screen.frame_count() > 0 && screen.last_frame().lines[0] == last; }, 1s));
    const auto frames = screen.frames();
    ASSERT_GE(frames.size(), 4u);
    double max_gap = seconds_between(start, frames[0].at);
    for (std::size_t i = 1; i < frames.size(); ++i) max_gap = std::max(max_gap, seconds_between(frames[i - 1].at, frames[i].at));
    EXPECT_LE(max_gap, 0.26);
}

TEST_F(ScreenRelayTest, ColourRowSchedulesAFrameWithOrWithoutColourRows) {
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
    sender.feed("Qs62=TOP\nQs500=gwgw\n");
    ASSERT_TRUE(screen.wait_for_frames(1, 1s));
    ASSERT_TRUE(screen.last_frame().colors.has_value());
    EXPECT_EQ((*screen.last_frame().colors)[0], "gwgw");

    RUNTIME_CONFIG.set_from_qi248(true, false);  // a CRT unit: every cell in the CDU colour
    sender.feed("Qs501=wwww\n");
    ASSERT_TRUE(screen.wait_for_frames(2, 1s));
    EXPECT_FALSE(screen.last_frame().colors.has_value());
    EXPECT_EQ(screen.last_frame().lines[0], "TOP");
    EXPECT_EQ(sender.fmc_color_line(501), "wwww");
}

TEST_F(ScreenRelayTest, InactiveCduRowsAreKeptAndShownOnSwitching) {
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
    sender.feed("Qs76=CENTER TOP\nQs89=CENTER PAD\nQs514=yyyy\n");
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(screen.frame_count(), 0u);
    ASSERT_TRUE(sender.set_active_cdu("c"));
    ASSERT_EQ(screen.frame_count(), 1u);  // at once, on this thread
    const auto f = screen.last_frame();
    EXPECT_EQ(f.lines[0], "CENTER TOP");
    EXPECT_EQ(f.lines[13], "CENTER PAD");
    EXPECT_EQ((*f.colors)[0], "yyyy");
    EXPECT_EQ(RUNTIME_CONFIG.get_active_cdu(), 'C');
    EXPECT_FALSE(sender.set_active_cdu("X"));
    EXPECT_EQ(RUNTIME_CONFIG.get_active_cdu(), 'C');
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
        RUNTIME_CONFIG.reset();
        screen.clear();
        SenderProbe sender("127.0.0.1", 1, &screen, &lights);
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
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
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
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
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
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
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
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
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
    SenderProbe sender("127.0.0.1", 1, &screen, &lights);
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
        SenderProbe sender("127.0.0.1", 1, &screen, &lights);
        SHUTDOWN_REQUESTED.set();
        sender.show_brightness_overlay(3);
        EXPECT_TRUE(logs.contains("[FMC] frame queued"));
        EXPECT_EQ(screen.frame_count(), 0u);
        SHUTDOWN_REQUESTED.fallback().clear();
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
