// SPDX-License-Identifier: MIT
// Pointer handling with real mouse events on the canvas: the click order, double and
// secondary presses, the wheel, the scroll bar, window dragging and the pointer shape.
#include <QClipboard>
#include <QGuiApplication>
#include <mutex>

#include "gui/press_kind.hpp"
#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

// Each test starts from a fresh full-mode window that has link_ as its simulator link, so
// link_->calls holds every request the window made. All presses go through the fixture's real
// pointer events, in canvas coordinates.
class PointerTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        make_gui();
        gui().set_psx_sender(link_);
    }
    // Clicks the full layout's Mini button at (303, 334), then stops the helper if the window did
    // not switch to mini mode.
    void enter_mini() {
        click(303, 334);  // "Mini"
        ASSERT_TRUE(state().mini_mode);
    }
};

// In mini mode (80, 26) lies on CDU C. The double press reaches the window as two presses, yet the
// link sees one selection, and RecordingLink passes it on, so the session's runtime configuration
// holds 'C' afterwards.
TEST_F(PointerTest, MiniDoublePressOnAButtonSelectsOnceAndStaysMini) {
    enter_mini();
    double_click(80, 26);  // CDU C
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"set_active_cdu C"}));
    EXPECT_TRUE(state().mini_mode);
    EXPECT_EQ(session_->runtime_config.get_active_cdu(), 'C');
}

// (56, 50) is mini-window background, outside the L, C and R buttons. The double press goes back
// to full mode and clears the drag anchor that its first press may have set, with no call to the
// link.
TEST_F(PointerTest, MiniDoublePressOnTheBackgroundReturnsToFullMode) {
    enter_mini();
    double_click(56, 50);  // between and below the buttons
    EXPECT_FALSE(state().mini_mode);
    EXPECT_FALSE(state().mini_drag_anchor);
    EXPECT_TRUE(link_->calls.empty());
}

// classify_press gets the button, the modifiers and the platform's secondary-click key. Qt on
// macOS reports the Control key as MetaModifier and Command as ControlModifier, so the default mac
// platform takes Meta as secondary. macos_window_platform(false) keeps the keys apart, so there
// Control is secondary. On Linux and Windows no modifier makes a left click secondary.
TEST(ClassifyPress, EachSystemsSecondaryPress) {
    const auto mac = macos_window_platform().secondary_click_modifier;
    const auto mac_unswapped = macos_window_platform(false).secondary_click_modifier;
    const auto on_linux = linux_window_platform().secondary_click_modifier;
    const auto windows = windows_window_platform().secondary_click_modifier;
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        std::optional<Qt::KeyboardModifier> secondary_key;
        PressKind kind;
    };
    const Case cases[] = {
        {"mac Control-click (Qt's Meta)", Qt::LeftButton, Qt::MetaModifier, mac, PressKind::Secondary},
        {"mac Command-click (Qt's Control)", Qt::LeftButton, Qt::ControlModifier, mac, PressKind::Primary},
        {"mac Control-Command-click", Qt::LeftButton, Qt::ControlModifier | Qt::MetaModifier, mac, PressKind::Secondary},
        {"mac Control-Shift-click", Qt::LeftButton, Qt::MetaModifier | Qt::ShiftModifier, mac, PressKind::Secondary},
        {"mac plain click", Qt::LeftButton, {}, mac, PressKind::Primary},
        {"mac right click", Qt::RightButton, {}, mac, PressKind::Secondary},
        {"mac, keys kept apart: Control-click", Qt::LeftButton, Qt::ControlModifier, mac_unswapped, PressKind::Secondary},
        {"mac, keys kept apart: Command-click", Qt::LeftButton, Qt::MetaModifier, mac_unswapped, PressKind::Primary},
        {"linux Control-click", Qt::LeftButton, Qt::ControlModifier, on_linux, PressKind::Primary},
        {"linux Meta-click", Qt::LeftButton, Qt::MetaModifier, on_linux, PressKind::Primary},
        {"linux middle", Qt::MiddleButton, {}, on_linux, PressKind::Secondary},
        {"windows Control-click", Qt::LeftButton, Qt::ControlModifier, windows, PressKind::Primary},
        {"windows right with Control", Qt::RightButton, Qt::ControlModifier, windows, PressKind::Secondary},
        {"back", Qt::BackButton, {}, mac, PressKind::Older},
        {"forward", Qt::ForwardButton, {}, on_linux, PressKind::Newer},
        {"extra", Qt::ExtraButton3, {}, windows, PressKind::Other},
    };
    // c.what names the row that failed.
    for (const Case& c : cases) EXPECT_EQ(classify_press(c.button, c.mods, c.secondary_key), c.kind) << c.what;
}

// Each case rebuilds the window for its platform, then clicks CDU L at (32, 26) in mini mode. A
// secondary press leaves mini mode without selecting; a primary press selects and stays mini.
TEST_F(PointerTest, SecondaryPressesLeaveMiniModeWithoutSelecting) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        WindowPlatform platform;
        bool leaves_mini;
    };
    const Case cases[] = {
        {"right", Qt::RightButton, {}, linux_window_platform(), true},
        {"middle", Qt::MiddleButton, {}, linux_window_platform(), true},
        {"mac Control-click", Qt::LeftButton, Qt::MetaModifier, macos_window_platform(), true},
        {"mac Command-click selects", Qt::LeftButton, Qt::ControlModifier, macos_window_platform(), false},
        {"linux Control-click selects", Qt::LeftButton, Qt::ControlModifier, linux_window_platform(), false},
        {"windows Control-click selects", Qt::LeftButton, Qt::ControlModifier, windows_window_platform(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link_->calls.clear();
        // The old window goes before make_gui builds the next one. The new window starts without a
        // link, so link_ is set again.
        gui_.reset();
        make_gui(c.platform);
        gui().set_psx_sender(link_);
        enter_mini();
        click(32, 26, c.button, c.mods);  // on CDU L
        EXPECT_EQ(state().mini_mode, !c.leaves_mini);
        EXPECT_EQ(link_->calls.empty(), c.leaves_mini);
    }
}

// (50, 334) is CDU L in full mode; a right press there neither selects nor enters mini mode.
TEST_F(PointerTest, SecondaryPressInFullModeDoesNothing) {
    click(50, 334, Qt::RightButton);
    EXPECT_FALSE(state().mini_mode);
    EXPECT_TRUE(link_->calls.empty());
}

// The first press after opening the menu only closes it, even on CDU R, and the active CDU keeps
// its starting 'L'. Only the second press selects R.
TEST_F(PointerTest, OpenMenuTakesTheNextPressOnly) {
    click(436, 25);
    ASSERT_TRUE(gui().menu().is_open());
    click(200, 334);  // CDU R
    EXPECT_FALSE(gui().menu().is_open());
    EXPECT_TRUE(link_->calls.empty());
    EXPECT_EQ(session_->runtime_config.get_active_cdu(), 'L');
    click(200, 334);
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"set_active_cdu R"}));
    // The selection triggers a redraw. Rect {172, 319, 242, 349} is R's button, now drawn with the
    // active fill.
    EXPECT_EQ(scene().rects()[0].rect.x1, 16);  // redrawn: R is now the filled button
    for (const RectItem& r : scene().rects())
        if (r.rect == Rect{172, 319, 242, 349}) {
            EXPECT_EQ(r.fill, BridgeGui::BUTTON_ACTIVE_BG);
        }
}

// (300, 222) is the menu's bottom edge and still counts as the About row. The next press, even one
// on CDU L, only closes the box: it hides the overlay and selects nothing.
TEST_F(PointerTest, MenuBottomEdgeOpensAboutAndAnyPressClosesIt) {
    click(436, 25);
    click(300, 222);
    EXPECT_TRUE(gui().about().is_open());
    EXPECT_FALSE(gui().menu().is_open());
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"show_about_overlay"}));
    click(50, 334);  // on CDU L: only closes the box
    EXPECT_FALSE(gui().about().is_open());
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"show_about_overlay", "hide_about_overlay"}));
}

// The about box and the panel agree across a restart: each run hands the window a new link
// from the bridge thread, and while the box is open that link shows the welcome screen too.
TEST_F(PointerTest, AboutBoxOpenWhenARunRestartsShowsTheWelcomeScreenOnTheNewLink) {
    // The run lambda adds links on the bridge thread while the test reads them on the main thread,
    // so both sides take links_lock. link(i) uses at(), so an index not yet added throws.
    std::mutex links_lock;
    std::vector<std::shared_ptr<RecordingLink>> links;  // guarded by links_lock
    auto link_count = [&] {
        std::lock_guard lk(links_lock);
        return links.size();
    };
    auto link = [&](std::size_t i) {
        std::lock_guard lk(links_lock);
        return links.at(i);
    };
    // Each run makes a fresh RecordingLink, records it, and hands it to the window if the session
    // has one registered. It then blocks until its stop token is raised and reports stopped, so a
    // restart request leads to another run.
    const auto run = [&](StopToken stop, const std::function<void()>&) {
        auto fresh = std::make_shared<RecordingLink>(session_);
        {
            std::lock_guard lk(links_lock);
            links.push_back(fresh);
        }
        if (WindowPort* window = session_->window.load()) window->set_psx_sender(fresh);
        block_until_stopped(stop);
        return RunOutcome::stopped;
    };
    hid_.plug(0xBB37);
    start_bridge_thread(gui(), run);
    // pump_until keeps the Qt event loop running, so the link handed over from the bridge thread
    // can reach the window.
    ASSERT_TRUE(pump_until([&] { return link_count() == 1; }));
    click(436, 25);
    click(300, 237);  // "About"
    ASSERT_TRUE(gui().about().is_open());
    EXPECT_EQ(link(0)->calls, (std::vector<std::string>{"show_about_overlay"}));

    // The restart ends the first run and starts a second. Waiting until link 1 has a call shows
    // that the open box made the window show the overlay on the new link.
    session_->bridge_control.request_restart();
    ASSERT_TRUE(pump_until([&] { return link_count() == 2 && !link(1)->calls.empty(); }));
    EXPECT_EQ(link(1)->calls, (std::vector<std::string>{"show_about_overlay"}));
    EXPECT_TRUE(gui().about().is_open());
    // The hide request goes only to the link now in use; link 0 keeps its single call.
    click(200, 200);  // closes the box on the link now in use
    EXPECT_EQ(link(1)->calls, (std::vector<std::string>{"show_about_overlay", "hide_about_overlay"}));
    EXPECT_EQ(link(0)->calls, (std::vector<std::string>{"show_about_overlay"}));

    // With the box closed the next run's link is left alone.
    session_->bridge_control.request_restart();
    ASSERT_TRUE(pump_until([&] { return link_count() == 3; }));
    // The 100 ms of event processing gives the window time to send any call it would send, so an
    // empty list means no call came, not merely none yet.
    QTest::qWait(100);
    EXPECT_TRUE(link(2)->calls.empty());
}

TEST_F(PointerTest, MenuCopiesTheKeptLinesToTheClipboard) {
    // Setting "old" first shows that copying an empty log writes an empty clipboard rather than
    // leaving it as it was. (300, 50) and (300, 57) both fall in the Copy log row.
    QGuiApplication::clipboard()->setText("old");
    click(436, 25);
    click(300, 50);  // "Copy log" with an empty log
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_FALSE(gui().menu().is_open());

    // The clipboard gets the kept lines joined by newlines: the 132-character line unwrapped and
    // the boxed line with its inner spaces intact.
    const std::string long_line = "a long line " + std::string(120, 'x');
    gui().add_log("first\n" + long_line + "\n\u2502 boxed  \u2502");
    refresh();
    click(436, 25);
    click(300, 57);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "first\n" + long_line + "\n\u2502 boxed  \u2502");
}

// (300, 87) and (300, 100) both hit the Debug logging row. Each toggle logs a [CONFIG] line, which
// shows after the refresh.
TEST_F(PointerTest, MenuTogglesDebugLoggingAndSaysSo) {
    click(436, 25);
    click(300, 87);
    EXPECT_TRUE(session_->status.debug());
    click(436, 25);
    click(300, 100);
    EXPECT_FALSE(session_->status.debug());
    refresh();
    EXPECT_EQ(gui().log_view().lines(), (std::vector<std::string>{"[CONFIG] Debug logging enabled",
                                                           "[CONFIG] Debug logging disabled"}));
}

// One wheel notch is a delta of 120. A positive delta scrolls toward older lines by three, and the
// offset never goes below 0. With 40 messages (0 to 39), offset 3 leaves message 36 last.
TEST_F(PointerTest, WheelScrollsByThreeLinesAndStopsAtTheNewest) {
    add_messages(40);
    wheel(-120);  // toward the user, already at the newest line
    EXPECT_EQ(gui().log_view().scroll_offset(), 0);
    wheel(120);
    EXPECT_EQ(gui().log_view().scroll_offset(), 3);
    EXPECT_EQ(shown_log_lines().back(), "message 36");
    wheel(-120);
    EXPECT_EQ(gui().log_view().scroll_offset(), 0);
    // The wheel still scrolls the log behind an open about box.
    choose_from_menu(MenuRow::about);
    wheel(240);
    EXPECT_EQ(gui().log_view().scroll_offset(), 3);
}

// Back is an Older press, one line up; Forward is a Newer press, one line back down.
TEST_F(PointerTest, SideButtonsScrollOneLine) {
    add_messages(40);
    click(200, 200, Qt::BackButton);
    EXPECT_EQ(gui().log_view().scroll_offset(), 1);
    click(200, 200, Qt::ForwardButton);
    EXPECT_EQ(gui().log_view().scroll_offset(), 0);
}

// x 431 is the scroll track. From offset 12, a press 5 px above the thumb pages 3 lines older and
// a press below it pages 3 back; neither starts a drag.
TEST_F(PointerTest, PressOnTheTrackPagesTowardThePress) {
    add_messages(40);
    scroll_log(-12);  // thumb in the middle
    const Rect before = *gui().log_view().thumb();
    click(431, before.y1 - 5);
    EXPECT_EQ(gui().log_view().scroll_offset(), 15);
    EXPECT_LT(gui().log_view().thumb()->y1, before.y1);
    click(431, gui().log_view().thumb()->y2 + 5);
    EXPECT_EQ(gui().log_view().scroll_offset(), 12);
    EXPECT_FALSE(gui().log_view().dragging());
}

// Dragging past the track top gives offset 87, the largest for 100 lines, with message 0 first.
// Five more lines keep the offset at 87, so the first shown line becomes message 5.
TEST_F(PointerTest, ThumbDragToTheTopShowsTheOldestAndTheViewKeepsItsDistance) {
    add_messages(100);
    const Rect thumb = *gui().log_view().thumb();
    press(431, (thumb.y1 + thumb.y2) / 2);
    EXPECT_TRUE(gui().log_view().dragging());
    move_to(431, 60);
    release(431, 60);
    EXPECT_FALSE(gui().log_view().dragging());
    EXPECT_EQ(gui().log_view().scroll_offset(), 87);
    EXPECT_EQ(shown_log_lines().front(), "message 0");
    add_messages(5, "new ");
    EXPECT_EQ(gui().log_view().scroll_offset(), 87);
    EXPECT_EQ(shown_log_lines().front(), "message 5");
}

// The press at 240 grabs the thumb 57 px below its top, so the thumb top is the pointer y minus
// 57. Its bottom position, 183, is offset 0, and the 116 usable pixels span 13 lines: offset =
// (183 - top) / 116 * 13. Pointer 182 gives top 125 and 58/116*13 = 6.5, which rounds to the even
// 6.
TEST_F(PointerTest, ThumbDragRoundsHalvesToEven) {
    // 26 lines: thumb 115 high, 116 usable; a thumb top at the track's middle gives 6.5.
    add_messages(26);
    const Rect thumb = *gui().log_view().thumb();
    EXPECT_EQ(thumb, (Rect{426, 183, 436, 298}));
    press(431, 240);
    move_to(431, 182);
    EXPECT_EQ(gui().log_view().scroll_offset(), 6);
    move_to(431, 183);
    EXPECT_EQ(gui().log_view().scroll_offset(), 6);  // 6.39
    move_to(431, 180);
    EXPECT_EQ(gui().log_view().scroll_offset(), 7);  // 6.72
    release(431, 180);
}

// A press in the header strip (y 48 and above) sets the drag anchor, and the window follows the
// pointer's (50, 20) move from (300, 200) to (350, 220). At y 49, the log panel's top edge, no
// drag starts and the window stays put.
TEST_F(PointerTest, HeaderStripMovesTheWindowDownToY48) {
    gui().window().move(300, 200);
    press(100, 48);
    EXPECT_TRUE(state().full_drag_anchor);
    move_to(150, 68);
    release(150, 68);
    EXPECT_EQ(gui().window().pos(), QPoint(350, 220));
    EXPECT_FALSE(state().full_drag_anchor);

    press(100, 49);  // the log panel's top edge
    EXPECT_FALSE(state().full_drag_anchor);
    move_to(150, 69);
    release(150, 69);
    EXPECT_EQ(gui().window().pos(), QPoint(350, 220));
}

// A press on mini background moves the window by the pointer's (10, -5) change.
TEST_F(PointerTest, MiniWindowMovesWhenGrabbedOutsideTheButtons) {
    enter_mini();
    const QPoint start = gui().window().pos();
    press(56, 50);
    move_to(66, 45);
    release(66, 45);
    EXPECT_EQ(gui().window().pos(), start + QPoint(10, -5));
}

// The hand shows over CDU L, the menu glyph and the thumb's middle. It does not show over the
// track above the thumb, the log text or the header away from the glyph. Open menu rows keep the
// default cursor although they act on a press.
TEST_F(PointerTest, PointingHandOverButtonsTheMenuGlyphAndTheThumb) {
    add_messages(40);
    const Rect thumb = *gui().log_view().thumb();
    struct Case {
        double x, y;
        bool hand;
    };
    const Case cases[] = {{50, 334, true},   {436, 25, true},  {431, (thumb.y1 + thumb.y2) / 2, true},
                          {431, 70, false},  {200, 200, false}, {200, 25, false}};
    for (const Case& c : cases) {
        move_to(c.x, c.y);
        EXPECT_EQ(canvas().cursor().shape() == Qt::PointingHandCursor, c.hand) << c.x << "," << c.y;
    }
    click(436, 25);  // menu items give the default cursor
    move_to(300, 57);
    EXPECT_NE(canvas().cursor().shape(), Qt::PointingHandCursor);
}

// With no link a CDU press sends nothing. After request_stop, even with the link set again,
// presses still send nothing and 'L' stays active.
TEST_F(PointerTest, CduButtonsDoNothingWithoutALinkOrWhileStopping) {
    gui().set_psx_sender(nullptr);
    click(120, 334);
    EXPECT_TRUE(link_->calls.empty());
    gui().set_psx_sender(link_);
    gui().request_stop();
    click(120, 334);
    EXPECT_TRUE(link_->calls.empty());
    EXPECT_EQ(session_->runtime_config.get_active_cdu(), 'L');
}

}  // namespace
}  // namespace torvane::testing
