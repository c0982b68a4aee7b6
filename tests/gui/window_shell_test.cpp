// SPDX-License-Identifier: MIT
// The window shell: saved positions, the mode switch, the title, and the close protocol
// with the bridge thread.
#include <QWindow>
#include <chrono>

#include "core/errors.hpp"

#include "gui_fixture.hpp"
#include "window_geometry.hpp"

namespace torvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(SplitGeometry, ReadsSizeAndTwoSignedOffsets) {
    EXPECT_EQ(split_geometry("460x365+10+20"), (Geometry{460, 365, 10, 20}));
    EXPECT_EQ(split_geometry("160x52+-1200+40"), (Geometry{160, 52, -1200, 40}));
    EXPECT_EQ(split_geometry("160x52-5+3"), (Geometry{160, 52, -5, 3}));
    for (const char* bad : {"460x365", "460x365+1", "460x365+1+2+3", "x365+1+2", "460*365+1+2", "", "460x365+a+2"})
        EXPECT_THROW(split_geometry(bad), InvalidValueError) << bad;
}

class WindowShellTest : public GuiFixture {};

TEST_F(WindowShellTest, SavedPositionsAreUsedOnlyWhenBothHalvesAreThere) {
    struct Case {
        const char* ini;
        std::string full;
        std::optional<std::string> mini;
    };
    const Case cases[] = {
        {"", "460x365", std::nullopt},
        {"[GUI]\nFULL_X = 300\n", "460x365", std::nullopt},
        {"[GUI]\nFULL_X = 300\nFULL_Y = 120\nMINI_X = -1200\nMINI_Y = 40\n", "460x365+300+120", "160x52+-1200+40"},
        {"[GUI]\nFULL_X = 3.5\nFULL_Y = 1\nMINI_X = x\nMINI_Y = 4\n", "460x365", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        write_ini(c.ini);
        gui_.reset();
        make_gui();
        EXPECT_EQ(state().full_geometry, c.full);
        EXPECT_EQ(state().mini_geometry, c.mini);
        EXPECT_EQ(gui().window().size(), QSize(460, 365));
    }
}

TEST_F(WindowShellTest, MiniWindowOpensAtItsSavedPlace) {
    write_ini("[GUI]\nFULL_X = 300\nFULL_Y = 120\nMINI_X = -1200\nMINI_Y = 40\n");
    make_gui();
    EXPECT_EQ(gui().window().pos(), QPoint(300, 120));
    toggle_mini_mode();
    EXPECT_TRUE(state().mini_mode);
    EXPECT_EQ(gui().window().pos(), QPoint(-1200, 40));
    EXPECT_EQ(gui().window().size(), QSize(160, 52));
    EXPECT_TRUE(gui().window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(gui().window().windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(WindowShellTest, ModeSwitchesReturnToTheSamePlaces) {
    make_gui();
    gui().window().move(210, 130);
    toggle_mini_mode();
    EXPECT_EQ(gui().window().pos(), QPoint(210, 130));  // no saved mini place: the full window's corner
    gui().window().move(700, 20);
    toggle_mini_mode();
    EXPECT_FALSE(state().mini_mode);
    EXPECT_EQ(gui().window().geometry(), QRect(210, 130, 460, 365));
    EXPECT_FALSE(gui().window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    toggle_mini_mode();
    EXPECT_EQ(gui().window().pos(), QPoint(700, 20));
    toggle_mini_mode();
    EXPECT_EQ(gui().window().geometry(), QRect(210, 130, 460, 365));
    EXPECT_EQ(gui().window().minimumSize(), QSize(460, 365));
}

// Entering mini mode sets always-on-top before showing and again once shown; macOS sets it
// once more when the event loop is next idle, after the window system has ordered the
// window in. Leaving clears it while the window is hidden.
TEST_F(WindowShellTest, AlwaysOnTopIsSetAgainAfterShowingAndOnMacOnceMoreWhenIdle) {
    struct Call {
        bool visible, mini, on;
        bool operator==(const Call&) const = default;
    };
    for (const bool mac : {false, true}) {
        SCOPED_TRACE(mac ? "macOS" : "Linux");
        std::vector<Call> calls;
        WindowPlatform platform = mac ? macos_window_platform() : linux_window_platform();
        platform.set_always_on_top = [&](QWidget& w, bool on) {
            calls.push_back({w.isVisible(), state().mini_mode, on});
            set_always_on_top(w, on);
        };
        gui_.reset();
        make_gui(std::move(platform));
        ASSERT_TRUE(pump_until([&] { return gui().window().isVisible(); }));
        calls.clear();

        toggle_mini_mode();
        const std::vector<Call> at_once = {{false, true, true}, {true, true, true}};
        EXPECT_EQ(calls, at_once);
        QTest::qWait(50);  // the idle work runs
        std::vector<Call> after_idle = at_once;
        if (mac) after_idle.push_back({true, true, true});
        EXPECT_EQ(calls, after_idle);
        EXPECT_TRUE(gui().window().isVisible());
        EXPECT_TRUE(gui().window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_NE(gui().window().windowHandle(), nullptr);
        EXPECT_TRUE(gui().window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

        calls.clear();
        toggle_mini_mode();
        QTest::qWait(50);
        EXPECT_EQ(calls, (std::vector<Call>{{false, false, false}}));
        EXPECT_FALSE(gui().window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(gui().window().isVisible());
    }
}

// On macOS the window is restyled while hidden and then shown: it opens frameless at its
// saved place like everywhere else, and the mini window is fixed at its size.
TEST_F(WindowShellTest, MacWindowOpensFramelessAtItsPlaceAndTheMiniWindowIsFixed) {
    write_ini("[GUI]\nFULL_X = 300\nFULL_Y = 120\nMINI_X = 40\nMINI_Y = 50\n");
    make_gui(macos_window_platform());
    EXPECT_TRUE(gui().window().isVisible());
    EXPECT_TRUE(gui().window().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(gui().window().pos(), QPoint(300, 120));
    EXPECT_EQ(gui().window().size(), QSize(460, 365));
    toggle_mini_mode();
    EXPECT_EQ(gui().window().pos(), QPoint(40, 50));
    EXPECT_EQ(gui().window().minimumSize(), QSize(160, 52));
    EXPECT_EQ(gui().window().maximumSize(), QSize(160, 52));
}

// No overlay outlives a way to mini mode and back: the click on Mini that an open box
// takes closes the box, and the mini window and the full one after it show none.
TEST_F(WindowShellTest, ModeSwitchClosesTheOverlays) {
    make_gui();
    choose_from_menu(MenuRow::about);
    ASSERT_TRUE(gui().about().is_open());
    click_button("MODE");
    EXPECT_FALSE(gui().about().is_open());
    EXPECT_FALSE(state().mini_mode) << "the box took the click";
    choose_from_menu(MenuRow::settings);
    ASSERT_TRUE(gui().settings().is_open());
    QTest::keyClick(&gui().window(), Qt::Key_Escape);
    toggle_mini_mode();
    EXPECT_TRUE(state().mini_mode);
    toggle_mini_mode();
    EXPECT_FALSE(state().mini_mode);
    EXPECT_FALSE(gui().settings().is_open());
    EXPECT_FALSE(gui().menu().is_open());
    EXPECT_FALSE(gui().about().is_open());
}

TEST_F(WindowShellTest, TitleFollowsTheDevice) {
    make_gui();
    EXPECT_EQ(gui().window().windowTitle().toStdString(), "Torvane Bridge - PFP7 CPT");
    session_->device.set(0xBB36, DestId{0x32, 0xBB});
    refresh();
    EXPECT_EQ(gui().window().windowTitle().toStdString(), "Torvane Bridge - " + pfp_device_label(0xBB36));
    EXPECT_TRUE(scene().find_text("Torvane Bridge - " + pfp_device_label(0xBB36)));
}

TEST_F(WindowShellTest, QuitWaitsForTheBridgeThreadThenCloses) {
    hid_.plug(0xBB37);
    hold_run_end_ = true;
    make_gui();
    gui().window().move(123, 45);
    start_bridge_thread(gui(), fake_run_);
    ASSERT_TRUE(pump_until([&] { return runs_ == 1; }));

    click(400, 334);  // Quit
    EXPECT_TRUE(state().stopping);
    EXPECT_TRUE(session_->bridge_control.shutdown_requested());
    EXPECT_FALSE(session_->bridge_control.restart_requested());
    EXPECT_NE(read_ini().find("FULL_X = 123"), std::string::npos);
    EXPECT_NE(read_ini().find("FULL_Y = 45"), std::string::npos);
    click(400, 334);  // a second Quit only confirms
    EXPECT_TRUE(state().close_when_stopped);
    // The run is still shutting down: the window stays, and still says "Quit".
    QTest::qWait(400);
    EXPECT_FALSE(gui().destroyed());
    EXPECT_TRUE(scene().find_text("Quit"));

    release_run_.set();
    ASSERT_TRUE(pump_until([&] { return !gui().bridge_thread().alive(); }));
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump_until([&] { return gui().destroyed(); }));
    // Destroyed 100 ms after the refresh that saw the thread end (that refresh may come
    // up to one pump step after the end was seen here).
    EXPECT_GE(std::chrono::steady_clock::now() - ended, 60ms);
    EXPECT_FALSE(gui().window().isVisible());
    EXPECT_EQ(gui().run(), 0);  // the event loop of a destroyed window returns at once
}

TEST_F(WindowShellTest, WindowManagerCloseIsAStopRequest) {
    hid_.plug(0xBB37);
    make_gui();
    start_bridge_thread(gui(), fake_run_);
    ASSERT_TRUE(pump_until([&] { return runs_ == 1; }));
    EXPECT_FALSE(gui().window().close());  // refused: the bridge is still running
    EXPECT_TRUE(state().stopping);
    EXPECT_TRUE(gui().window().isVisible());
    ASSERT_TRUE(pump_until([&] { return gui().destroyed(); }));
}

TEST_F(WindowShellTest, CloseBeforeTheBridgeThreadStartsDoesNotWaitForIt) {
    make_gui();
    gui().request_stop();
    start_bridge_thread(gui(), fake_run_);  // the entry's delayed start comes too late
    EXPECT_FALSE(gui().bridge_thread().started());
    ASSERT_TRUE(pump_until([&] { return gui().destroyed(); }));
    EXPECT_EQ(runs_, 0);
}

TEST_F(WindowShellTest, CloseButtonAfterTheBridgeEndedClosesAtOnce) {
    hid_.plug(0xBB37);
    run_returns_at_once_ = true;
    make_gui();
    start_bridge_thread(gui(), fake_run_);
    ASSERT_TRUE(pump_until([&] { return gui().bridge_thread().started() && !gui().bridge_thread().alive(); }));
    // The window stays open when the bridge ends by itself.
    QTest::qWait(400);
    EXPECT_FALSE(gui().destroyed());
    gui().window().move(77, 66);
    gui().redraw();
    ASSERT_TRUE(scene().find_text("Close"));
    click(400, 334);
    EXPECT_TRUE(gui().destroyed());
    EXPECT_NE(read_ini().find("FULL_X = 77"), std::string::npos);
    EXPECT_FALSE(session_->bridge_control.shutdown_requested());
}

TEST_F(WindowShellTest, StopWithAnUnwritableSettingsFileStillStops) {
    make_gui();
    session_->settings.set_file(dir_ / "missing_folder" / "torvane.ini");
    session_->status.set_debug(true);
    gui().request_stop();
    EXPECT_TRUE(session_->bridge_control.shutdown_requested());
    refresh();  // before destruction the refresh takes the queued debug line
    const auto lines = gui().log_view().lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("[CONFIG] failed to save GUI position: ")) << lines.back();
}

// The mini window stays above the others unless the user turns that off in the menu: the
// switch is saved beside the user's lines, takes effect at once in mini mode and holds for
// the next mini mode and the next start.
TEST_F(WindowShellTest, MiniWindowOnTopFollowsTheMenuSwitchAndIsSaved) {
    write_ini("; the user's note\n[GUI]\nFULL_X = 210\nFULL_Y = 130\n");
    std::vector<bool> calls;
    WindowPlatform platform = linux_window_platform();
    platform.set_always_on_top = [&](QWidget& w, bool on) {
        calls.push_back(on);
        set_always_on_top(w, on);
    };
    make_gui(std::move(platform));
    choose_from_menu(MenuRow::mini_on_top);
    EXPECT_FALSE(session_->settings.values().mini_on_top);
    EXPECT_NE(read_ini().find("; the user's note"), std::string::npos) << read_ini();
    EXPECT_NE(read_ini().find("MINI_ON_TOP = 0"), std::string::npos) << read_ini();
    EXPECT_FALSE(gui().menu().is_open());

    calls.clear();
    toggle_mini_mode();
    EXPECT_EQ(calls, (std::vector<bool>{false, false}));
    EXPECT_FALSE(gui().window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Switched on again while the mini window shows: above the others at once.
    calls.clear();
    session_->settings.set_mini_on_top(true);
    EXPECT_TRUE(pump_until([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<bool>{true}));
    ASSERT_NE(gui().window().windowHandle(), nullptr);
    EXPECT_TRUE(gui().window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NE(read_ini().find("MINI_ON_TOP = 1"), std::string::npos) << read_ini();
}

}  // namespace
}  // namespace torvane::testing
