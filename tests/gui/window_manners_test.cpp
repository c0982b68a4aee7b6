// SPDX-License-Identifier: MIT
// What a desktop window is expected to do: carry the program's icon, let the window system
// move it, close what is open on Esc, open the log's folder and switch the start with the
// system from its menu.

#include <QIcon>
#include <QKeyEvent>

#include <algorithm>

#include "gui_fixture.hpp"
#include "gui/program_icon.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

// Menu rows (full window, 460 wide): 30 pixels each from y 42.
constexpr double MENU_X = 300, OPEN_LOG_FOLDER_Y = 147, START_WITH_SYSTEM_Y = 177;

// Reads and writes bools owned by the test, so the test can still see and steer them after handing
// the object over as a unique_ptr.
class FakeAutoStart : public AutoStart {
public:
    explicit FakeAutoStart(bool* on, bool* fail) : on_(on), fail_(fail) {}
    bool enabled() const override { return *on_; }
    void set_enabled(bool on) override {
        // Throws before writing, so a failed switch leaves the state as it was, and the menu mark
        // then shows that unchanged state.
        if (*fail_) throw IoError("cannot write 'autostart': Permission denied");
        *on_ = on;
    }
    // This text appears in brackets in the log line written after switching on.
    std::string where() const override { return "the fake store"; }

private:
    bool* on_;
    bool* fail_;
};

class WindowMannersTest : public GuiFixture {
protected:
    // Replaces the system-move and folder-opening hooks with recorders whose results the tests
    // control, before the window is built.
    void SetUp() override {
        GuiFixture::SetUp();
        WindowPlatform platform = this_window_platform();
        // Counts each request. Returning false makes the window move itself for the rest of the
        // drag.
        platform.start_system_move = [this](QWidget&) {
            ++system_moves_;
            return system_move_works_;
        };
        platform.open_folder = [this](const fs::path& folder) {
            opened_.push_back(folder);
            return folder_opens_;
        };
        make_gui(std::move(platform));
    }
    void escape() { QTest::keyClick(&gui().window(), Qt::Key_Escape); }
    // Refreshes first so that lines logged since the last refresh reach the log view.
    std::vector<std::string> logged() {
        refresh();
        return gui().log_view().lines();
    }
    bool logged_line(const std::string& line) {
        const auto lines = logged();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    int system_moves_ = 0;
    bool system_move_works_ = true;
    std::vector<fs::path> opened_;
    bool folder_opens_ = true;
};

TEST_F(WindowMannersTest, TheWindowAndTheApplicationCarryTheProgramsIcon) {
    const QIcon icon = program_icon();
    ASSERT_FALSE(icon.isNull()) << "the icon was not built in";
    const auto sizes = icon.availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(256, 256)})
        EXPECT_TRUE(sizes.contains(size)) << size.width();
    EXPECT_FALSE(gui().window().windowIcon().isNull());
    EXPECT_EQ(gui().window().windowIcon().availableSizes(), sizes);
}

TEST_F(WindowMannersTest, ADragIsHandedToTheWindowSystemWhichThenMovesTheWindow) {
    gui().window().move(300, 200);
    press(100, 20);
    move_to(110, 25);
    move_to(150, 60);
    release(150, 60);
    EXPECT_EQ(system_moves_, 1) << "asked once per drag";
    EXPECT_EQ(gui().window().pos(), QPoint(300, 200)) << "the program does not move it as well";

    // A press that is not a drag asks for nothing: a double press still leaves mini mode.
    click(100, 20);
    EXPECT_EQ(system_moves_, 1);
}

TEST_F(WindowMannersTest, WhereTheWindowSystemCannotMoveItTheWindowMovesItself) {
    system_move_works_ = false;
    gui().window().move(300, 200);
    press(100, 20);
    move_to(110, 25);
    // Trace: the press is at (100,20), and the move to (110,25) shifts the window by (10,5) to
    // (310,205). The point (150,60) is then (50,40) from the press point inside the moved window,
    // giving (360,245).
    move_to(150, 60);
    release(150, 60);
    EXPECT_EQ(system_moves_, 1) << "not asked again within the drag";
    // The pointer's points are in the window, which the first move has already moved by (10, 5).
    EXPECT_EQ(gui().window().pos(), QPoint(360, 245));
}

TEST_F(WindowMannersTest, EscClosesTheMenuTheAboutBoxAndTheSettingsPanel) {
    // The about box shows and hides its overlay through this sender, whose recorded calls are
    // checked below.
    gui().set_psx_sender(link_);
    click(436, 25);
    ASSERT_TRUE(gui().menu().is_open());
    escape();
    EXPECT_FALSE(gui().menu().is_open());

    choose_from_menu(MenuRow::about);
    ASSERT_TRUE(gui().about().is_open());
    escape();
    EXPECT_FALSE(gui().about().is_open());
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"show_about_overlay", "hide_about_overlay"}));

    choose_from_menu(MenuRow::settings);
    ASSERT_TRUE(gui().settings().is_open());
    ASSERT_TRUE(gui().regions().find(region::DEVICE_FIELD));
    // Clicks the centre of the device field's region, wherever the layout places it.
    click((gui().regions().find(region::DEVICE_FIELD)->x1 + gui().regions().find(region::DEVICE_FIELD)->x2) / 2,
          (gui().regions().find(region::DEVICE_FIELD)->y1 + gui().regions().find(region::DEVICE_FIELD)->y2) / 2);
    ASSERT_TRUE(gui().settings().device_list_open());
    escape();  // the open list first
    EXPECT_FALSE(gui().settings().device_list_open());
    EXPECT_TRUE(gui().settings().is_open());
    escape();
    EXPECT_FALSE(gui().settings().is_open());

    escape();  // nothing open: nothing happens, and the window stays
    EXPECT_FALSE(state().stopping);
    EXPECT_FALSE(gui().destroyed());
}

TEST_F(WindowMannersTest, OpenLogFolderShowsTheFolderOfTheLogFile) {
    gui().set_log_file(dir_ / "logs" / "captain.log");
    click(436, 25);
    click(MENU_X, OPEN_LOG_FOLDER_Y);
    // The folder opened is the log file's parent, and choosing the row also closes the menu.
    EXPECT_EQ(opened_, std::vector<fs::path>{dir_ / "logs"});
    EXPECT_FALSE(gui().menu().is_open());

    folder_opens_ = false;
    click(436, 25);
    click(MENU_X, OPEN_LOG_FOLDER_Y);
    EXPECT_TRUE(logged_line("[CONFIG] the log folder could not be opened: " + (dir_ / "logs").string()));

    // With no log file nothing is opened, so opened_ keeps its two earlier entries.
    gui().set_log_file({});
    click(436, 25);
    click(MENU_X, OPEN_LOG_FOLDER_Y);
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_TRUE(logged_line("[CONFIG] no log file is written, so there is no log folder to open"));
}

TEST_F(WindowMannersTest, StartWithTheSystemIsOffByDefaultAndSwitchesFromTheMenu) {
    bool on = false, fail = false;
    gui().set_autostart(std::make_unique<FakeAutoStart>(&on, &fail));
    click(436, 25);
    // While off, the row shows three spaces in place of the check mark.
    EXPECT_TRUE(scene().find_text("   Start with the system"));
    click(MENU_X, START_WITH_SYSTEM_Y);
    EXPECT_TRUE(on);
    EXPECT_TRUE(logged_line("[CONFIG] Starts with the system (the fake store)"));
    click(436, 25);
    EXPECT_TRUE(scene().find_text("\u2713 Start with the system"));
    click(MENU_X, START_WITH_SYSTEM_Y);
    EXPECT_FALSE(on);
    EXPECT_TRUE(logged_line("[CONFIG] No longer starts with the system"));

    // The failing store throws before writing, so on stays false and the next menu still shows the
    // row unchecked.
    fail = true;
    click(436, 25);
    click(MENU_X, START_WITH_SYSTEM_Y);
    EXPECT_FALSE(on);
    EXPECT_TRUE(logged_line(
        "[CONFIG] cannot change the start with the system: IOError: cannot write 'autostart': Permission denied"));
    click(436, 25);
    EXPECT_TRUE(scene().find_text("   Start with the system")) << "the mark follows the system, not the click";
}

}  // namespace
}  // namespace torvane::testing
