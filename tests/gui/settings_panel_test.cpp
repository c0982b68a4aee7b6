// SPDX-License-Identifier: MIT
// The settings panel: its layout, the "Connected" marks from the USB scan, its click
// rules, and the hand-off of a chosen panel to the supervisor.
#include "gui_fixture.hpp"

#include "app/panel_choice/panel_claim.hpp"
#include "app/panel_choice/panel_lock.hpp"

namespace torvane::testing {
namespace {

// Each test starts from a settings file naming PID BB37 and DID 33BB, which the rows below show as
// PFP7 Captain, and a window made after that file exists.
class SettingsPanelTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        write_ini("[FMC]\nPID = BB37\nDID = 33BB\n");
        make_gui();
    }
    // Clicks the menu at (436, 25), then its Settings entry at (300, 117). A failed ASSERT here
    // ends only this helper, not the calling test, so callers go on even if the panel did not
    // open.
    void open_settings() {
        click(436, 25);
        click(300, 117);
        ASSERT_TRUE(gui().settings().is_open());
    }
    // (200, 111) lies inside the device field, which spans 140..390 by 97..125.
    void open_list() {
        open_settings();
        click(200, 111);
        ASSERT_TRUE(gui().settings().device_list_open());
    }
    // Gathers every "Connected" text in scene order, so the field's mark and the list rows' marks
    // come out together.
    std::vector<TextItem> connected_marks() {
        std::vector<TextItem> out;
        for (const TextItem& t : scene().texts())
            if (t.text == "Connected") out.push_back(t);
        return out;
    }
};

TEST_F(SettingsPanelTest, OpeningAlwaysScansAfresh) {
    // The cache is filled just before opening, so exactly one more enumeration shows that opening
    // scans again and does not reuse a young cache.
    session_->usb_scan.pids(true);
    const int before = hid_.enumerate_calls();
    open_settings();
    EXPECT_EQ(hid_.enumerate_calls(), before + 1);  // the cache was young, the scan ran anyway
    EXPECT_FALSE(gui().menu().is_open());
    EXPECT_FALSE(gui().settings().device_list_open());
}

TEST_F(SettingsPanelTest, PanelAndFieldLayout) {
    hid_.plug(0xBB37);
    open_settings();
    EXPECT_EQ(*gui().regions().find(region::SETTINGS_PANEL), (Rect{52, 55, 408, 335}));
    EXPECT_EQ(*gui().regions().find(region::DEVICE_FIELD), (Rect{140, 97, 390, 125}));
    const auto heading = scene().find_text("Settings");
    ASSERT_TRUE(heading);
    // 230 is the middle of the panel's 52..408 span; the hint below is centred the same way.
    EXPECT_EQ(heading->x, 230);
    EXPECT_EQ(heading->y, 79);
    EXPECT_EQ(heading->font, (CanvasFont{"Helvetica", 14, true}));
    const auto caption = scene().find_text("Device");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->x, 70);
    EXPECT_EQ(caption->y, 112);
    const auto label = scene().find_text("PFP7 Captain");
    ASSERT_TRUE(label);
    // The label sits 9 to the right of the field's left edge at 140. The mark ends at 362,
    // east-anchored, leaving room for the arrow at 380.
    EXPECT_EQ(label->x, 149);
    EXPECT_EQ(label->y, 111);
    const auto marks = connected_marks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].x, 362);
    EXPECT_EQ(marks[0].anchor, Anchor::East);
    EXPECT_EQ(marks[0].fill, "#2F7D4A");
    const auto arrow = scene().find_text("\u25BC");
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->x, 380);
    const auto hint = scene().find_text("Click outside to close");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->x, 230);
    // 317 is 18 above the panel's bottom edge at 335.
    EXPECT_EQ(hint->y, 317);
}

TEST_F(SettingsPanelTest, ListRowsMarkConnectedPanelsAndTheConfiguredOne) {
    // The configured PFP7 Captain is not connected; two others are.
    hid_.plug(0xBB36);
    hid_.plug(0xBB40);
    // 0x1234 is not among the twelve choices, so it gets no mark. BB37 is absent, so the field
    // shows no mark either.
    hid_.plug(0x1234);  // not one of ours
    open_list();
    EXPECT_FALSE(scene().find_text("Click outside to close"));
    ASSERT_EQ(device_choice_bounds().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(device_choice_bounds()[i].first, &DEVICE_CHOICES[i]);
        // The rows start at the field's bottom edge, 125, and are each 17 high. Row 3, for
        // example, spans 176..193, and its middle, 184.5, is where its mark and label sit.
        EXPECT_EQ(device_choice_bounds()[i].second, (Rect{140, 125 + 17.0 * i, 390, 142 + 17.0 * i}));
        int labels = 0;
        for (const TextItem& t : scene().texts()) {
            // Only size-9 texts count, so each row must carry exactly one list label in that size,
            // whatever other text repeats the same words.
            if (t.text != DEVICE_CHOICES[i].label || t.font.size != 9) continue;
            ++labels;
            EXPECT_EQ(t.x, 149);
            EXPECT_EQ(t.y, 133.5 + 17 * i);
            EXPECT_EQ(t.anchor, Anchor::West);
        }
        EXPECT_EQ(labels, 1);
    }
    const auto marks = connected_marks();
    ASSERT_EQ(marks.size(), 2u);  // none in the field: the configured panel is absent
    EXPECT_EQ(marks[0].x, 382);
    EXPECT_EQ(marks[0].y, 125 + 17 * 3 + 8.5);   // MCDU Captain
    EXPECT_EQ(marks[1].y, 125 + 17 * 11 + 8.5);  // PFP4 First Officer
    int highlighted = 0;
    for (const RectItem& r : scene().rects())
        if (r.fill == "#E3D8C9") {
            ++highlighted;
            // Row 6 spans 125+102 = 227 to 244. The highlight is inset by 1 from the row's
            // 140..390 width.
            EXPECT_EQ(r.rect, (Rect{141, 227, 389, 244}));  // row 6, PFP7 Captain
        }
    EXPECT_EQ(highlighted, 1);
}

TEST_F(SettingsPanelTest, APanelHeldByAnotherProgramIsMarkedInUseAndPickingItSaysWhy) {
    hid_.plug(0xBB36);
    hid_.plug(0xBB40);
    // Taking the lock under the same "path:" name the panel check uses makes the MCDU Captain look
    // held by another program. The lock is held until other_program goes out of scope.
    const auto other_program = PanelLock::try_take(session_->lock_folder(), "path:" + hid_.enumerate(0x4098, 0xBB36).at(0).path);
    ASSERT_NE(other_program, nullptr);
    open_list();
    const auto in_use = scene().find_text("In use");
    ASSERT_TRUE(in_use);
    EXPECT_EQ(in_use->y, 125 + 17 * 3 + 8.5);  // MCDU Captain
    const auto marks = connected_marks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].y, 125 + 17 * 11 + 8.5);  // PFP4 First Officer

    // y 184 falls in row 3, 176..193. Picking it must leave the device, the file and the bridge
    // thread untouched.
    click(200, 184);  // row 3
    EXPECT_EQ(session_->device.product_id.load(), 0xBB37);
    EXPECT_EQ(read_ini().find("BB36"), std::string::npos);
    EXPECT_FALSE(gui().bridge_thread().started());
    refresh();
    const auto lines = gui().log_view().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[HID] MCDU Captain is in use by another program; it cannot be used here until that program "
                        "lets it go"),
              lines.end());
}

TEST_F(SettingsPanelTest, RowsAreTestedBeforeTheFieldAndSharedEdgesBelongToTheUpperRow) {
    // 125 is the edge that the field shares with row 0, and 142 is the edge between rows 0 and 1.
    // Both clicks must pick row 0, BB35.
    for (double y : {125.0, 142.0}) {
        SCOPED_TRACE(y);
        write_ini("[FMC]\nPID = BB37\nDID = 33BB\n");
        open_list();
        click(200, y);
        EXPECT_FALSE(gui().settings().is_open());
        EXPECT_EQ(session_->device.product_id.load(), 0xBB35);
        EXPECT_NE(read_ini().find("BB35"), std::string::npos);
        refresh();
        EXPECT_EQ(gui().window().windowTitle().toStdString(), "Torvane Bridge - " + pfp_device_label(0xBB35));
        // No panel is connected: the new bridge thread waits for one.
        ASSERT_TRUE(gui().bridge_thread().alive());
        // The waiting bridge thread is stopped and the device is set back to BB37, so the next
        // pass starts from the same state as the first.
        session_->bridge_control.request_shutdown();
        gui().bridge_thread().join();
        session_->device.set(0xBB37, DestId{0x33, 0xBB});
        // The next pick in a program that has not been closed.
        gui_.reset();
        session_ = make_session(hid_);
        make_gui();
    }
}

TEST_F(SettingsPanelTest, PressesInsideThePanelStayAndBelowItCloseOnly) {
    open_settings();
    click(100, 200);  // inside, away from the field
    EXPECT_TRUE(gui().settings().is_open());
    // y 340 is below the panel's bottom edge at 335. The press only closes the panel: the Mini
    // button under it stays unpressed.
    click(300, 340);  // the Mini button below the panel's bottom edge
    EXPECT_FALSE(gui().settings().is_open());
    EXPECT_FALSE(state().mini_mode);
    click(200, 111);  // the field is gone with the panel: nothing opens
    EXPECT_FALSE(gui().settings().device_list_open());
}

TEST_F(SettingsPanelTest, FieldPressTogglesTheList) {
    open_list();
    // x 380 is the arrow inside the field. A second press on the field shuts the list and brings
    // the hint back.
    click(380, 111);
    EXPECT_FALSE(gui().settings().device_list_open());
    EXPECT_TRUE(scene().find_text("Click outside to close"));
}

TEST_F(SettingsPanelTest, ChoosingTheConfiguredPanelAgainRestartsTheBridge) {
    hid_.plug(0xBB37);
    // runs_ counts calls of fake_run_. Reaching 2 shows that picking the already configured panel
    // starts a new run rather than being ignored.
    start_bridge_thread(gui(), fake_run_);
    ASSERT_TRUE(pump_until([&] { return runs_ == 1; }));
    open_list();
    // y 235 falls in row 6, 227..244.
    click(200, 235);  // row 6: PFP7 Captain, the configured panel
    EXPECT_FALSE(gui().settings().is_open());
    ASSERT_TRUE(pump_until([&] { return runs_ == 2; }));
    EXPECT_TRUE(gui().bridge_thread().alive());
    refresh();
    const auto lines = gui().log_view().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[HID] switching device..."), lines.end());
}

TEST_F(SettingsPanelTest, FieldFallsBackToTheRuntimeDevice) {
    struct Case {
        const char* ini;
        const char* label;
    };
    // The PID is read as hexadecimal, with an optional 0x and either letter case, and leading
    // zeros are allowed. A value above 0xFFFF, a sign or a non-hex text falls back to the
    // session's device, BB37.
    const Case cases[] = {
        {"", "PFP7 Captain"},                             // no file contents: runtime device
        {"[FMC]\nPID = zz\n", "PFP7 Captain"},            // not hexadecimal
        {"[FMC]\nPID = 0xBB3c\n", "PFP4 Observer"},       // written with 0x and small letters
        {"[FMC]\nPID = 00FF\n", nullptr},                 // not one of the twelve
        {"[FMC]\nPID = 00BB3F\n", "PFP7 First Officer"}, // leading zeros, as the run reads it
        {"[FMC]\nPID = 1BB3C\n", "PFP7 Captain"},        // too large for a product id
        {"[FMC]\nPID = +BB3C\n", "PFP7 Captain"},        // a sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        write_ini(c.ini);
        const ConfiguredDevice device = configured_device_choice(*session_);
        if (c.label) {
            EXPECT_EQ(device.label, c.label);
        } else {
            // 00FF parses but is none of the twelve choices. The field names it through
            // pfp_device_label and keeps dest id 33BB, though this file gives no DID. No row is
            // highlighted.
            EXPECT_EQ(device.label, pfp_device_label(0x00FF));
            EXPECT_EQ(device.product_id, 0x00FFu);
            EXPECT_EQ(device.dest_id, "33BB");
            open_list();
            for (const RectItem& r : scene().rects()) EXPECT_NE(r.fill, "#E3D8C9");
        }
    }
}

TEST_F(SettingsPanelTest, FieldShowsAChoiceThatCouldNotBeSaved) {
    // With the file read-only, the choice of BB3A cannot be written. The field still follows the
    // session's choice, not the file.
    std::filesystem::permissions(session_->settings.file(), std::filesystem::perms::owner_read);
    EXPECT_TRUE(session_->settings.choose_panel(0xBB3A, DestId{0x32, 0xBB}).has_value());
    const ConfiguredDevice device = configured_device_choice(*session_);
    EXPECT_EQ(device.label, "MCDU Observer");  // the file still names BB37
    EXPECT_EQ(device.product_id, 0xBB3Au);
    EXPECT_NE(read_ini().find("PID = BB37"), std::string::npos);
}

TEST_F(SettingsPanelTest, TallerWindowStretchesThePanelAndMovesTheHint) {
    open_settings();
    resize_window(460, 465);
    // Making the window 100 taller lowers the panel's bottom from 335 to 435, while the field
    // stays where it was. The hint keeps 18 above the bottom: 417.
    EXPECT_EQ(*gui().regions().find(region::SETTINGS_PANEL), (Rect{52, 55, 408, 435}));
    EXPECT_EQ(*gui().regions().find(region::DEVICE_FIELD), (Rect{140, 97, 390, 125}));
    EXPECT_EQ(scene().find_text("Click outside to close")->y, 417);
}

}  // namespace
}  // namespace torvane::testing
