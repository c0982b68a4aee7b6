// SPDX-License-Identifier: MIT
// The supervisor on a real bridge thread: choosing, waiting, running, restarting, ending,
// and the window's device choice. Runs are fakes; the USB bus is the in-memory one.

#include <gmock/gmock.h>

#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Ending = FakeRun::Ending;

class SupervisorLoopTest : public SupervisorFixture {
protected:
    // The fixture's window is stored in the session before any test starts a bridge thread.
    SupervisorLoopTest() { session.window.store(&window); }

    void start(FakeRun& run) { start_bridge_thread(window, run.fn()); }
    bool supervisor_ends() {
        return eventually([&] { return !window.thread.alive(); });
    }
    // The window's close order: raise the stop, wait until the bridge thread is no longer alive,
    // then join it.
    void close_and_join() {
        window.request_stop();
        ASSERT_TRUE(supervisor_ends());
        window.thread.join();
    }
};

TEST_F(SupervisorLoopTest, ConfiguredPanelRunsOnTheBridgeThreadUntilTheWindowCloses) {
    // The settings name BB3E while BB35 is also plugged. The run's product ID is BB3E and there is
    // no "auto-selected" line, so the configured panel wins over the other one.
    write_config("[FMC]\nPID = BB3E\nDID = 32BB\n");
    backend.plug(0xBB35);
    backend.plug(0xBB3E);
    FakeRun run(session, backend);
    start(run);
    ASSERT_TRUE(run.wait_runs(1));
    EXPECT_TRUE(window.thread.alive());
    // A second start while the thread is alive adds no run: runs() stays 1 below.
    start(run);  // already running: nothing new

    close_and_join();
    EXPECT_EQ(run.runs(), 1);
    EXPECT_THAT(run.pids(), ::testing::ElementsAre(0xBB3E));
    EXPECT_THAT(run.thread_names(), ::testing::ElementsAre("PSX Bridge"));
    EXPECT_EQ(log_capture.count("[END]"), 1);  // a shutdown shows its end line
    EXPECT_FALSE(log_capture.contains("auto-selected"));
    // One null sender was given to the window when the single run ended.
    EXPECT_EQ(window.withdrawn_links(), 1);
}

TEST_F(SupervisorLoopTest, NothingStartsOnceTheWindowIsStopping) {
    backend.plug(0xBB37);
    FakeRun run(session, backend);
    // The stop is raised before start, so the thread is never started and no run happens.
    window.request_stop();  // closed within the first 100 ms
    start(run);
    EXPECT_FALSE(window.thread.started());
    EXPECT_EQ(run.runs(), 0);
}

TEST_F(SupervisorLoopTest, WaitsForAPanelRetryingEveryThreeSecondsAndDetectsItWhenPluggedIn) {
    FakeRun run(session, backend);
    start(run);
    const std::string retry = "[HID] reconnect scan: no supported WINCTRL CDU found; retrying in 3.0 s";
    ASSERT_TRUE(clock.wait_for_waits(1));
    EXPECT_EQ(log_capture.count(retry), 1);
    // Right after the first failed scan, the full 3.0 s interval is left.
    EXPECT_EQ(clock.time_left(), 3.0);

    // Short of the interval nothing happens; at its end the next scan runs and fails again.
    clock.advance(2999ms);
    // 3000 ms - 2999 ms leaves 1 ms, that is 0.001 s, and still only the first wait has begun.
    EXPECT_EQ(clock.time_left(), 0.001);
    EXPECT_EQ(clock.waits_begun(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(clock.wait_for_waits(2));
    EXPECT_EQ(log_capture.count(retry), 2);
    // After the second failed scan the interval starts over at 3.0 s, measured from that scan.
    EXPECT_EQ(clock.time_left(), 3.0);  // counted from the scan, not from the start

    backend.plug(0xBB3B);
    // Plugging in alone starts nothing; the panel is seen only at the scan 3 s later.
    EXPECT_EQ(run.runs(), 0);  // not before the next scan
    clock.advance(3s);
    ASSERT_TRUE(log_capture.wait_for("[HID] detected PFP7 Observer", 8000ms));
    ASSERT_TRUE(run.wait_runs(1));
    EXPECT_THAT(run.pids(), ::testing::ElementsAre(0xBB3B));
    // Still two waits: the third scan found the panel and began no new wait.
    EXPECT_EQ(clock.waits_begun(), 2);
    EXPECT_EQ(log_capture.count(retry), 2);

    const auto lines = log_capture.lines();
    // No settings file was written, so the supervisor waits for a plug-in and does not report a
    // configured device as invalid.
    EXPECT_EQ(log_capture.count("[HID] Waiting for a WINCTRL CDU to be plugged in..."), 1);  // no file yet
    EXPECT_EQ(log_capture.count("[ERROR] No valid WINCTRL CDU is configured."), 0);
    // The auto-selection is logged before the detection, and the chosen product ID is written to
    // the settings file.
    EXPECT_LT(index_of(lines, "[HID] auto-selected PFP7 Observer (PID=BB3B DID=33BB)"),
              index_of(lines, "[HID] detected PFP7 Observer"));
    EXPECT_EQ(config_value("PID"), "BB3B");
    close_and_join();
}

TEST_F(SupervisorLoopTest, ClosingWhileWaitingEndsTheSupervisorAtOnce) {
    struct Case {
        const char* name;
        bool real_time;
    } cases[] = {{"clock moved by hand", false}, {"monotonic clock", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionParts parts = session_parts();
        // A separate session per case: the same bus and lock folder as the fixture, but the chosen
        // clock.
        Session case_session{SessionParts{parts.hid_backend, c.real_time ? steady_timer_clock() : parts.clock,
                                          parts.lock_folder}};
        case_session.settings.set_file(session.settings.file());
        load_settings(case_session);
        LogCapture case_log(case_session.status);
        FakeRun run(case_session, backend);
        FakeWindow closing_window(case_session);
        case_session.window.store(&closing_window);
        // If an assertion returns early, this guard still raises the shutdown before
        // closing_window's thread is joined.
        struct EndSupervisorOnExit {  // a failed assertion must not leave the window joining forever
            Session& s;
            ~EndSupervisorOnExit() { s.bridge_control.request_shutdown(); }
        } end_supervisor_on_exit{case_session};
        start_bridge_thread(closing_window, run.fn());
        ASSERT_TRUE(case_log.wait_for("[HID] reconnect scan:", 5000ms));
        const auto closed = Clock::now();
        closing_window.request_stop();
        ASSERT_TRUE(eventually([&] { return !closing_window.thread.alive(); }));
        EXPECT_LT(Clock::now() - closed, 2000ms);  // well inside the 3 s scan interval
        closing_window.thread.join();
        EXPECT_EQ(run.runs(), 0);
        EXPECT_FALSE(case_log.contains("[HID] detected"));
        // Exactly one scan line: the close ended the wait before any second scan.
        EXPECT_EQ(case_log.count("[HID] reconnect scan:"), 1);
    }
}

TEST_F(SupervisorLoopTest, LostPanelRestartsWithoutAnEndLineAndWaitsForItAgain) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    backend.plug(0xBB37);
    // The first run loses its panel; the script is then empty, so the second run lasts until
    // shutdown.
    FakeRun run(session, backend, {Ending::LosePanel});
    start(run);
    ASSERT_TRUE(log_capture.wait_for("[HID] Configured device: PFP7 Captain (PID=BB37)", 5000ms));
    EXPECT_TRUE(log_capture.contains("[HID] CDU disconnected"));
    EXPECT_TRUE(log_capture.contains("[HID] Waiting for WINCTRL CDU..."));
    // The fake logs "[END] Please restart" while a restart is pending, and the fixture's end-line
    // filter drops it, so no end line is counted.
    EXPECT_EQ(log_capture.count("[END]"), 0);
    EXPECT_TRUE(window.thread.alive());

    // LosePanel unplugged every panel, so it is plugged back in before the next scan.
    backend.plug(0xBB37);
    ASSERT_TRUE(clock.wait_for_waits(1));
    clock.advance(3s);
    ASSERT_TRUE(run.wait_runs(2));
    EXPECT_TRUE(log_capture.contains("[HID] detected PFP7 Captain"));
    EXPECT_FALSE(log_capture.contains("auto-selected"));
    // The restart flag must be lowered before the new run; a raised flag would restart that run
    // again.
    EXPECT_FALSE(session.bridge_control.restart_requested());  // lowered before the new run

    close_and_join();
    EXPECT_EQ(run.runs(), 2);
    EXPECT_EQ(log_capture.count("[END]"), 1);
    EXPECT_EQ(log_capture.count("[END] Please restart"), 0);
    // Two withdrawals, one as each run ended.
    EXPECT_EQ(window.withdrawn_links(), 2);
}

TEST_F(SupervisorLoopTest, PickingAPanelDuringARunRestartsTheBridge) {
    struct Case {
        const char* name;
        std::uint16_t picked;
        std::uint16_t expected_run;
        std::string device_set;
        std::string expected_auto_selection;  // empty: none
        // The first case picks a connected panel, which is run and saved. The second picks BB37,
        // which is not plugged in, so the next scan auto-selects BB35, the only panel present, and
        // saves BB35 in its place.
        const char* expected_saved_pid;
    } cases[] = {
        {"picked panel connected", 0xBB36, 0xBB36, "[CONFIG] Device set to MCDU Captain (PID=BB36 DID=32BB)", "",
         "BB36"},
        {"picked panel not connected", 0xBB37, 0xBB35, "[CONFIG] Device set to PFP7 Captain (PID=BB37 DID=33BB)",
         "[HID] auto-selected PFP3N Captain (PID=BB35 DID=31BB)", "BB35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over from an empty bus and settings that name BB35.
        backend.unplug_all();
        write_config("[FMC]\nPID = BB35\nDID = 31BB\n");
        backend.plug(0xBB35);
        if (c.picked == 0xBB36) backend.plug(0xBB36);
        Session case_session{session_parts()};
        case_session.settings.set_file(session.settings.file());
        load_settings(case_session);
        LogCapture case_log(case_session.status);
        FakeRun run(case_session, backend);
        FakeWindow picker_window(case_session);
        // The case session gets the program's "[END]" filter too, so the restarted run's end line
        // is dropped as in the program.
        use_end_line_filter_of(case_session);
        struct EndSupervisorOnExit {  // a failed assertion must not leave the window joining forever
            Session& s;
            ~EndSupervisorOnExit() { s.bridge_control.request_shutdown(); }
        } end_supervisor_on_exit{case_session};
        case_session.window.store(&picker_window);
        start_bridge_thread(picker_window, run.fn());
        ASSERT_TRUE(run.wait_runs(1));

        // Called from the test thread, which plays the window thread. It gives exactly one title
        // update, one settings close and one redraw.
        select_device(picker_window, choice(c.picked), run.fn());
        EXPECT_THAT(picker_window.titles, ::testing::ElementsAre(pfp_device_label(c.picked)));
        EXPECT_EQ(picker_window.settings_closed, 1);
        EXPECT_EQ(picker_window.redraws, 1);
        ASSERT_TRUE(run.wait_runs(2));
        EXPECT_EQ(run.pids()[1], c.expected_run);

        const auto lines = case_log.lines();
        const std::string& device_set = c.device_set;
        ASSERT_GE(index_of(lines, device_set), 0);
        // "switching device..." must come right after the device-set line.
        EXPECT_EQ(index_of(lines, "[HID] switching device..."), index_of(lines, device_set) + 1);
        if (c.expected_auto_selection.empty())
            EXPECT_FALSE(case_log.contains("auto-selected"));
        else
            EXPECT_GT(index_of(lines, c.expected_auto_selection), index_of(lines, "[HID] switching device..."));
        EXPECT_EQ(case_log.count("[END]"), 0);  // the restarted run's end line is dropped
        EXPECT_EQ(config_value("PID"), c.expected_saved_pid);

        // The case's bridge is ended here; the guard only covers failures.
        picker_window.request_stop();
        ASSERT_TRUE(eventually([&] { return !picker_window.thread.alive(); }));
        picker_window.thread.join();
        EXPECT_EQ(run.runs(), 2);
        // The single end line is the one from the final shutdown.
        EXPECT_EQ(case_log.count("[END]"), 1);
    }
}

TEST_F(SupervisorLoopTest, PickingWhileWaitingLooksForThePickedPanel) {
    FakeRun run(session, backend);
    start(run);
    ASSERT_TRUE(log_capture.wait_for("[HID] reconnect scan:", 5000ms));
    select_device(window, choice(0xBB3B), run.fn());
    EXPECT_TRUE(log_capture.contains("[HID] switching device..."));
    EXPECT_EQ(config_value("PID"), "BB3B");

    // BB35 comes earlier in the table, but the run must use the picked BB3B.
    backend.plug(0xBB35);  // earlier in the table, but not the one picked
    backend.plug(0xBB3B);
    ASSERT_TRUE(clock.wait_for_waits(1));
    EXPECT_EQ(clock.waits_begun(), 1);  // the restart raised by the pick did not end the wait
    clock.advance(3s);
    ASSERT_TRUE(run.wait_runs(1));
    EXPECT_THAT(run.pids(), ::testing::ElementsAre(0xBB3B));
    EXPECT_TRUE(log_capture.contains("[HID] detected PFP7 Observer"));
    EXPECT_FALSE(log_capture.contains("auto-selected"));
    // The pick's restart flag was taken in by the run that started, not left raised.
    EXPECT_FALSE(session.bridge_control.restart_requested());  // absorbed by the run
    close_and_join();
}

TEST_F(SupervisorLoopTest, PickingAfterTheSupervisorEndedStartsANewBridgeThread) {
    backend.plug(0xBB37);
    FakeRun run(session, backend, {Ending::EndByItself});
    start(run);
    // With EndByItself, the run returns at once and the supervisor ends, so the thread has started
    // but is no longer alive.
    ASSERT_TRUE(supervisor_ends());  // a run that ends by itself ends the supervisor
    EXPECT_EQ(run.runs(), 1);
    EXPECT_TRUE(window.thread.started());

    select_device(window, choice(0xBB37), run.fn());
    // No bridge is running, so the pick reports no switch and starts a new bridge thread.
    EXPECT_FALSE(log_capture.contains("[HID] switching device..."));
    EXPECT_TRUE(window.thread.alive());
    ASSERT_TRUE(run.wait_runs(2));
    close_and_join();
    EXPECT_EQ(log_capture.count("[END]"), 1);
}

TEST_F(SupervisorLoopTest, PickingWhileTheWindowIsStoppingStartsNothing) {
    backend.plug(0xBB37);
    FakeRun run(session, backend, {Ending::EndByItself});
    start(run);
    ASSERT_TRUE(supervisor_ends());
    window.request_stop();
    // The window is stopping, so the pick only stores the choice: the PID and label change, but no
    // thread or run starts.
    select_device(window, choice(0xBB3F), run.fn());
    EXPECT_FALSE(window.thread.alive());
    EXPECT_EQ(run.runs(), 1);
    EXPECT_EQ(config_value("PID"), "BB3F");  // the choice itself is still stored
    EXPECT_EQ(session.device.label.load(), "PFP7 FO");
}

// A panel lost while the program ends is no restart: the supervisor ends, and the run's
// end line shows, since it is the program's end too.
TEST_F(SupervisorLoopTest, PanelLostAfterTheCloseRestartsNothing) {
    backend.plug(0xBB37);
    FakeRun run(session, backend, {Ending::LoseAfterShutdown});
    start(run);
    ASSERT_TRUE(run.wait_runs(1));
    close_and_join();
    // The loss came after the close, so no restart is pending and the run's "[END] Please restart"
    // is kept.
    EXPECT_FALSE(session.bridge_control.restart_pending());
    EXPECT_EQ(run.runs(), 1);
    EXPECT_EQ(log_capture.count("[END] Please restart"), 1);
}

TEST_F(SupervisorLoopTest, AFailingRunIsLoggedAndEndsTheSupervisor) {
    backend.plug(0xBB37);
    FakeRun run(session, backend, {Ending::Throw});
    start(run);
    ASSERT_TRUE(supervisor_ends());
    // The thrown IoError is logged with its kind and message, and the supervisor ends with one
    // link withdrawn.
    EXPECT_TRUE(log_capture.contains("[ERROR] bridge run failed: IOError: open failed"));
    EXPECT_EQ(run.runs(), 1);
    EXPECT_EQ(window.withdrawn_links(), 1);
}

}  // namespace
}  // namespace torvane::testing
