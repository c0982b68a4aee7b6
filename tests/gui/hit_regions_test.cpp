// SPDX-License-Identifier: MIT
// The named places of a drawing and what a press on each does: the table on its own
// (a point in each place runs that place's action, a point outside all runs none, the
// place drawn last wins where places overlap), then the window's own table in each of its
// states.
#include <map>

#include "gui/hit_regions.hpp"
#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

struct Pressed {
    std::string name;
    std::size_t item;
    double x, y;
    bool operator==(const Pressed&) const = default;
};

class RegionTable : public ::testing::Test {
protected:
    void SetUp() override {
        // A backdrop, two rows sharing an edge, a button over the backdrop, and a place
        // drawn over part of the button.
        regions_.add("backdrop", Rect{0, 0, 100, 100});
        regions_.add("row", Rect{10, 10, 50, 20}, 0);
        regions_.add("row", Rect{10, 20, 50, 30}, 1);
        regions_.add("button", Rect{60, 60, 90, 90}, 0, true);
        regions_.add("cover", Rect{80, 80, 95, 95});
        for (const char* name : {"backdrop", "row", "button", "cover"})
            actions_.on(name, [this](const HitRegion& r, double x, double y) {
                pressed_.push_back(Pressed{r.name, r.item, x, y});
            });
    }
    HitRegions regions_;
    RegionActions actions_;
    std::vector<Pressed> pressed_;
};

TEST_F(RegionTable, APressRunsTheActionOfTheTopmostPlaceUnderIt) {
    struct Case {
        const char* what;
        double x, y;
        std::optional<Pressed> runs;
    };
    const Case cases[] = {
        {"backdrop alone", 5, 5, Pressed{"backdrop", 0, 5, 5}},
        {"first row", 30, 15, Pressed{"row", 0, 30, 15}},
        {"second row", 30, 25, Pressed{"row", 1, 30, 25}},
        {"shared edge: the row drawn later", 30, 20, Pressed{"row", 1, 30, 20}},
        {"button over the backdrop", 70, 70, Pressed{"button", 0, 70, 70}},
        {"button's edge", 60, 60, Pressed{"button", 0, 60, 60}},
        {"cover over the button", 85, 85, Pressed{"cover", 0, 85, 85}},
        {"cover beyond the backdrop", 94, 94, Pressed{"cover", 0, 94, 94}},
        {"outside every place", 120, 5, std::nullopt},
        {"left of every place", -1, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressed_.clear();
        EXPECT_EQ(actions_.press(regions_, c.x, c.y), c.runs.has_value());
        if (c.runs)
            EXPECT_EQ(pressed_, (std::vector<Pressed>{*c.runs}));
        else
            EXPECT_TRUE(pressed_.empty());
    }
}

TEST_F(RegionTable, APlaceWithoutAnActionTakesThePressAndRunsNothing) {
    regions_.add("unmapped", Rect{0, 0, 20, 20});
    EXPECT_FALSE(actions_.press(regions_, 15, 15));
    EXPECT_TRUE(pressed_.empty());  // neither the row nor the backdrop below it
}

TEST_F(RegionTable, AnActionThatRedrawsStillGetsThePlacePressed) {
    actions_.on("button", [this](const HitRegion& r, double, double) {
        regions_.clear();
        regions_.add("other", Rect{0, 0, 1, 1}, 7);
        pressed_.push_back(Pressed{r.name, r.item, 0, 0});
    });
    EXPECT_TRUE(actions_.press(regions_, 70, 70));
    EXPECT_EQ(pressed_, (std::vector<Pressed>{{"button", 0, 0, 0}}));
}

TEST_F(RegionTable, HandCountsCoveredPlacesAndLookUpsFollowDrawingOrder) {
    EXPECT_TRUE(regions_.hand_at(85, 85));  // the button, under the cover
    EXPECT_FALSE(regions_.hand_at(94, 94));
    EXPECT_FALSE(regions_.hand_at(30, 15));
    EXPECT_EQ(regions_.find("row"), (Rect{10, 10, 50, 20}));
    EXPECT_FALSE(regions_.find("none"));
    const auto rows = regions_.all("row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].item, 1u);
    EXPECT_EQ(rows[1].rect, (Rect{10, 20, 50, 30}));
}

class WindowRegions : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        make_gui();
        gui().set_psx_sender(link_);
    }
    // Every place of the last drawing, by name.
    std::map<std::string, int> drawn() {
        std::map<std::string, int> out;
        for (const HitRegion& r : gui().regions().regions()) ++out[r.name];
        return out;
    }
    void expect_every_place_has_an_action() {
        for (const auto& [name, count] : drawn()) EXPECT_TRUE(gui().actions().has(name)) << name;
    }
};

TEST_F(WindowRegions, EachStateDrawsItsPlacesAndEachHasAnAction) {
    add_messages(40);  // a thumb on the track
    EXPECT_EQ(drawn(), (std::map<std::string, int>{{"header", 1}, {"menu button", 1}, {"log track", 1},
                                                   {"log thumb", 1}, {"L", 1}, {"C", 1}, {"R", 1},
                                                   {"MODE", 1}, {"QUIT", 1}}));
    expect_every_place_has_an_action();

    click(436, 25);
    EXPECT_EQ(drawn()["menu backdrop"], 1);
    EXPECT_EQ(drawn()["menu row"], 7);
    expect_every_place_has_an_action();

    choose_from_menu(MenuRow::about);
    EXPECT_EQ(drawn()["about box"], 1);
    EXPECT_EQ(drawn().count("menu row"), 0u);
    expect_every_place_has_an_action();
    click(200, 200);

    choose_from_menu(MenuRow::settings);
    for (const char* name : {"settings backdrop", "settings panel", "device field", "address save"})
        EXPECT_EQ(drawn()[name], 1) << name;
    expect_every_place_has_an_action();
    click(200, 111);  // the device field
    EXPECT_EQ(drawn()["device choice"], 12);
    EXPECT_EQ(drawn().count("address save"), 0u);  // the list lies over the fields
    expect_every_place_has_an_action();
    click(20, 350);  // outside the panel

    toggle_mini_mode();
    EXPECT_EQ(drawn(), (std::map<std::string, int>{{"mini window", 1}, {"L", 1}, {"C", 1}, {"R", 1}}));
    expect_every_place_has_an_action();
}

// Where places overlap the one drawn last takes the press: an open menu's backdrop over the
// CDU buttons, the about box over the menu glyph, the settings panel over a CDU button.
TEST_F(WindowRegions, OverlaysTakeThePressFromWhatTheyCover) {
    add_messages(40);
    click(436, 25);
    click(120, 334);  // CDU C under the open menu's backdrop
    EXPECT_FALSE(gui().menu().is_open());
    EXPECT_TRUE(link_->calls.empty());

    choose_from_menu(MenuRow::about);
    click(436, 25);  // the menu glyph under the about box
    EXPECT_FALSE(gui().about().is_open());
    EXPECT_FALSE(gui().menu().is_open());
    EXPECT_EQ(link_->calls, (std::vector<std::string>{"show_about_overlay", "hide_about_overlay"}));

    link_->calls.clear();
    choose_from_menu(MenuRow::settings);
    click(60, 325);  // CDU L, under the settings panel's bottom edge
    EXPECT_TRUE(gui().settings().is_open());
    EXPECT_TRUE(link_->calls.empty());
}

TEST_F(WindowRegions, APressOutsideEveryPlaceChangesNothing) {
    add_messages(40);
    const CanvasScene before = scene();
    const QPoint at = gui().window().pos();
    click(200, 200);  // the log's text
    move_to(250, 220);
    release(250, 220);
    EXPECT_EQ(scene(), before);
    EXPECT_EQ(gui().window().pos(), at);
    EXPECT_FALSE(state().full_drag_anchor);
    EXPECT_FALSE(gui().log_view().dragging());
    EXPECT_TRUE(link_->calls.empty());
}

}  // namespace
}  // namespace torvane::testing
