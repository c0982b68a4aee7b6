// SPDX-License-Identifier: MIT
// The drawing pass, checked on the recorded canvas items: layout at the default and a wider
// size, the log with its scroll bar, wrapping, the menu, the about box and the mini layout.
#include <algorithm>

#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

// Checks the window's drawing through the recorded scene instead of pixels: each test reads text,
// rectangle and line items and the named hit regions after the window draws. DrawingTest builds
// the window with no bridge thread. button looks up a named button's rectangle, and line_between
// builds a log line whose measured width falls in a chosen range, so a test can force wrapping at
// one width and not at another. The tests cover the default size and a 600 px wide window, the
// log's placeholder, rows, thumb and wrapping, the menu, the about box, the Quit/Close label and
// the mini layout.
class DrawingTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        make_gui();
    }
    std::optional<Rect> button(const std::string& name) {
        for (const auto& [n, r] : button_bounds())
            if (n == name) return r;
        return std::nullopt;
    }
    // A line of short words that wraps into two rows at the default width but fits at 600.
    std::string line_between(int min_px, int max_px) {
        // Appends " wN" words until the line measures more than min_px, then checks that it is no
        // wider than max_px. With 386 and 520 the line wraps at the default content width of 386
        // but fits the 526 px width of a 600 px window.
        std::string line = "w0";
        for (int i = 1; gui().log_view().measure(line) <= min_px; ++i) line += " w" + std::to_string(i % 10);
        EXPECT_LE(gui().log_view().measure(line), max_px);
        return line;
    }
};

TEST_F(DrawingTest, EmptyLogShowsThePlaceholderAndAnEmptyTrack) {
    const auto placeholder = scene().find_text("No log messages yet.");
    ASSERT_TRUE(placeholder);
    // The placeholder starts at (28, 67), the same point where the first log row is drawn.
    EXPECT_EQ(placeholder->x, 28);
    EXPECT_EQ(placeholder->y, 67);
    EXPECT_EQ(placeholder->anchor, Anchor::NorthWest);
    EXPECT_EQ(placeholder->fill, BridgeGui::MUTED_FG);
    EXPECT_EQ(placeholder->font, (CanvasFont{"Helvetica", 11, false}));
    ASSERT_TRUE(gui().log_view().track());
    // The track spans x 426..436 and the log area's full height, y 67..298, even when the log is
    // empty.
    EXPECT_EQ(*gui().log_view().track(), (Rect{426, 67, 436, 298}));
    const auto rects = scene().rects();
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [](const RectItem& r) {
        return r.fill == "#D7CABB" && r.rect == Rect{426, 67, 436, 298};
    }));
    // With nothing to scroll there is neither a thumb item nor a thumb region.
    EXPECT_FALSE(thumb_item());
    EXPECT_FALSE(gui().log_view().thumb());
    // 386 px is the width log text may use at the default size; at 600 px wide it is 526, which is
    // 140 more.
    EXPECT_EQ(gui().log_view().content_width(), 386);
}

TEST_F(DrawingTest, HeaderAndButtonsAtTheDefaultSize) {
    const auto title = scene().find_text("Torvane Bridge - PFP7 CPT");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->x, 16);
    EXPECT_EQ(title->y, 25);
    EXPECT_EQ(title->anchor, Anchor::West);
    EXPECT_EQ(title->font, (CanvasFont{"Helvetica", 15, true}));
    const auto version = scene().find_text("v1.59");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->x, 416);
    EXPECT_EQ(version->anchor, Anchor::East);
    const auto glyph = scene().find_text("\u22EF");
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->x, 444);
    EXPECT_EQ(glyph->font, (CanvasFont{"Helvetica", 18, true}));
    EXPECT_EQ(*gui().regions().find(region::MENU_BUTTON), (Rect{422, 10, 446, 40}));

    struct Case {
        const char* name;
        const char* label;
        Rect rect;
    };
    const Case cases[] = {{"L", "CDU L", {16, 319, 86, 349}},  {"C", "CDU C", {94, 319, 164, 349}},
                          {"R", "CDU R", {172, 319, 242, 349}}, {"MODE", "Mini", {268, 319, 338, 349}},
                          {"QUIT", "Quit", {356, 319, 444, 349}}};
    // Exactly five buttons are recorded, in the order L, C, R, MODE, QUIT.
    ASSERT_EQ(button_bounds().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(button_bounds()[i].first, cases[i].name);
        EXPECT_EQ(button_bounds()[i].second, cases[i].rect);
        const auto label = scene().find_text(cases[i].label);
        ASSERT_TRUE(label);
        // Each label is centred horizontally in its button and sits at y 334, the middle of
        // 319..349.
        EXPECT_EQ(label->x, (cases[i].rect.x1 + cases[i].rect.x2) / 2);
        EXPECT_EQ(label->y, 334);
    }
    // The active CDU (L at start) is the filled one, with a bold label.
    EXPECT_EQ(scene().find_text("CDU L")->font, (CanvasFont{"Helvetica", 12, true}));
    EXPECT_EQ(scene().find_text("CDU C")->font, (CanvasFont{"Helvetica", 12, false}));
    const auto rects = scene().rects();
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [](const RectItem& r) {
        return r.rect == Rect{16, 319, 86, 349} && r.fill == BridgeGui::BUTTON_ACTIVE_BG;
    }));
}

TEST_F(DrawingTest, ScrollBarThumbFollowsLineCountAndOffset) {
    struct Case {
        int lines;
        int scroll_up;
        std::optional<std::pair<int, int>> thumb;  // top, bottom
    };
    // Thirteen rows are visible over the 231 px track (67..298). For 14 lines the thumb is 231 ×
    // 13 / 14 ≈ 214 px. For 500 lines, 231 × 13 / 500 ≈ 6 px is raised to the 20 px minimum.
    // Offset 0 puts the thumb at the bottom, and the largest offset (1 for 14 lines, 500 − 13 =
    // 487 for 500 lines) puts it at the top.
    const Case cases[] = {
        {13, 0, std::nullopt},   // all fit: no thumb
        {14, 0, {{84, 298}}},    // thumb height 214 at the bottom
        {14, 1, {{67, 281}}},    // the oldest line: thumb at the top
        {500, 0, {{278, 298}}},  // minimum height 20
        {500, 487, {{67, 87}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lines << " lines, up " << c.scroll_up);
        // Each case builds a fresh window, so no log or offset carries over from the previous
        // case.
        gui_.reset();
        make_gui();
        add_messages(c.lines);
        gui().redraw();
        // scroll_log stops as soon as the offset no longer changes, so a request past the limit
        // ends at it.
        scroll_log(-c.scroll_up);
        if (!c.thumb) {
            EXPECT_FALSE(thumb_item());
            EXPECT_FALSE(gui().log_view().thumb());
        } else {
            const auto thumb = thumb_item();
            ASSERT_TRUE(thumb);
            // The drawn thumb is inset by one px on each side of the 426..436 thumb region.
            EXPECT_EQ(thumb->rect, (Rect{427, double(c.thumb->first), 435, double(c.thumb->second)}));
            EXPECT_EQ(*gui().log_view().thumb(), (Rect{426, double(c.thumb->first), 436, double(c.thumb->second)}));
        }
        // Newest at the bottom; the view shows 13 rows ending offset lines above the newest.
        const auto shown = shown_log_lines();
        ASSERT_EQ(shown.size(), std::size_t(std::min(c.lines, 13)));
        // Scrolling up by n makes the newest shown line the one n back from the last message.
        const int newest_shown = c.lines - 1 - c.scroll_up;
        EXPECT_EQ(shown.back(), "message " + std::to_string(newest_shown));
    }
}

TEST_F(DrawingTest, LogRowsAreDrawnSeventeenPixelsApart) {
    add_messages(3);
    std::vector<double> ys;
    for (const TextItem& t : scene().texts())
        if (t.text.starts_with("message ")) {
            EXPECT_EQ(t.x, 28);
            EXPECT_EQ(t.fill, BridgeGui::TEXT_FG);
            ys.push_back(t.y);
        }
    // Rows start at y 67 and step 17 px: 67, 84, 101.
    EXPECT_EQ(ys, (std::vector<double>{67, 84, 101}));
}

TEST_F(DrawingTest, StoredOffsetBeyondTheNewMaximumIsClampedWhenTheWindowWidens) {
    // Each line wraps to two rows at 386 px but fits in one row at 526 px.
    const std::string line = line_between(386, 520);
    // The leading digit makes the lines differ, so the first shown line can be identified after
    // the resize.
    for (int i = 0; i < 20; ++i) gui().add_log(std::to_string(i % 10) + line);
    refresh();
    ASSERT_EQ(gui().log_view().wrapped_lines().size(), 40u);
    scroll_log(-1000);
    // Twenty lines make 40 rows. With 13 visible, the offset stops at 40 − 13 = 27.
    EXPECT_EQ(gui().log_view().scroll_offset(), 27);
    resize_window(600, 365);
    EXPECT_EQ(gui().log_view().wrapped_lines().size(), 20u);
    EXPECT_EQ(gui().log_view().scroll_offset(), 7);  // 20 rows, 13 visible
    // At the clamped offset 7, rows 0..12 are shown, so the top one is line "0" followed by the
    // text.
    EXPECT_EQ(shown_log_lines().front(), "0" + line);
}

TEST_F(DrawingTest, BoxedLinesStayWholeAndOrdinaryLinesCollapseSpaces) {
    // Lines framed by box characters are kept exactly as written, even the 302-character one that
    // is wider than the log, while the ordinary line's run of spaces collapses to one.
    const std::string boxed = "\u2502 CDU-L     Left CDU          \u2502";
    const std::string wide_box = "+" + std::string(300, '-') + "+";
    gui().add_log(boxed + "\n" + wide_box + "\nalpha   beta");
    refresh();
    EXPECT_EQ(gui().log_view().wrapped_lines(), (std::vector<std::string>{boxed, wide_box, "alpha beta"}));
    EXPECT_EQ(shown_log_lines(), (std::vector<std::string>{boxed, wide_box, "alpha beta"}));
}

TEST_F(DrawingTest, LongWordIsCutIntoLongestFittingPieces) {
    std::string word;
    // 200 letters cycling through a..z, with no space to break at.
    for (int i = 0; i < 200; ++i) word += char('a' + i % 26);
    gui().add_log("x " + word);
    refresh();
    const auto rows = gui().log_view().wrapped_lines();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "x");  // the word does not fit beside it: the line is emitted first
    std::string joined;
    // Every later row fits in 386 px, and each row except the last would overflow with the next
    // row's first letter added, so every cut is as long as it can be.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        joined += rows[i];
        EXPECT_LE(gui().log_view().measure(rows[i]), 386);
        if (i + 1 < rows.size()) {  // the longest prefix: one more letter would not fit
            EXPECT_GT(gui().log_view().measure(rows[i] + rows[i + 1].substr(0, 1)), 386);
        }
    }
    // Together the pieces give back the word, with no letter lost or repeated.
    EXPECT_EQ(joined, word);
}

TEST_F(DrawingTest, WiderWindowMovesTheRightHandItemsBy140) {
    // The menu is opened before the resize, so its bounds are also checked at the new width.
    click(436, 25);  // open the menu
    resize_window(600, 365);
    EXPECT_EQ(scene().find_text("v1.59")->x, 556);
    EXPECT_EQ(scene().find_text("\u22EF")->x, 584);
    EXPECT_EQ(*gui().regions().find(region::MENU_BUTTON), (Rect{562, 10, 586, 40}));
    // At 600 px wide the menu spans 414..584, which is 140 px right of its default 274..444. The
    // CDU and MODE buttons keep their place, while the Quit button's right edge follows the
    // window.
    EXPECT_EQ(*gui().menu().bounds(), (Rect{414, 42, 584, 252}));
    EXPECT_EQ(*gui().log_view().track(), (Rect{566, 67, 576, 298}));
    EXPECT_EQ(gui().log_view().content_width(), 526);
    const auto rects = scene().rects();
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [](const RectItem& r) {
        // The log panel's background now spans x 16..584.
        return r.rect == Rect{16, 49, 584, 306} && r.fill == BridgeGui::PANEL_BG;
    }));
    EXPECT_EQ(button_bounds()[0].second, (Rect{16, 319, 86, 349}));
    EXPECT_EQ(button_bounds()[3].second, (Rect{268, 319, 338, 349}));
    EXPECT_EQ(button_bounds()[4].second, (Rect{496, 319, 584, 349}));
}

TEST_F(DrawingTest, QuitReadsCloseOnlyOnceTheBridgeThreadHasEnded) {
    EXPECT_TRUE(scene().find_text("Quit"));  // no bridge thread yet
    hid_.plug(0xBB37);
    // fake_run_ blocks until it is stopped, so runs_ reaching 1 means a run is in progress.
    start_bridge_thread(gui(), fake_run_);
    ASSERT_TRUE(pump_until([&] { return runs_ == 1; }));
    gui().redraw();
    EXPECT_TRUE(scene().find_text("Quit"));  // running
    EXPECT_FALSE(scene().find_text("Close"));

    // From now on the fake run returns ended at once instead of blocking.
    run_returns_at_once_ = true;
    // A restart ends the run; the next run returns by itself and the supervisor ends.
    session_->bridge_control.request_restart();
    ASSERT_TRUE(pump_until([&] { return !gui().bridge_thread().alive(); }));
    gui().redraw();
    EXPECT_TRUE(scene().find_text("Close"));
    EXPECT_FALSE(scene().find_text("Quit"));
}

TEST_F(DrawingTest, MenuItemsAndDividers) {
    click(436, 25);
    ASSERT_TRUE(gui().menu().is_open());
    // At the default width the 170 px wide menu runs from y 42 to 252, which is seven rows of 30
    // px.
    EXPECT_EQ(*gui().menu().bounds(), (Rect{274, 42, 444, 252}));
    // Each row's text sits at the row's vertical middle, 42 + 30·i + 15. The two toggle rows show
    // three spaces when off and a check mark with a space when on.
    const std::pair<const char*, double> items[] = {{"Copy log", 57},
                                                    {"   Debug logging", 87},
                                                    {"Settings", 117},
                                                    {"Open log folder", 147},
                                                    {"   Start with the system", 177},
                                                    {"\u2713 Mini window on top", 207},
                                                    {"About", 237}};
    for (const auto& [text, y] : items) {
        const auto t = scene().find_text(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(t->x, 284);
        EXPECT_EQ(t->y, y);
        EXPECT_EQ(t->anchor, Anchor::West);
    }
    std::vector<double> divider_ys;
    for (const LineItem& l : scene().lines()) {
        EXPECT_EQ(l.x1, 274);
        EXPECT_EQ(l.x2, 444);
        divider_ys.push_back(l.y1);
    }
    // Six dividers separate the seven rows, 30 px apart, each spanning the menu's full width.
    EXPECT_EQ(divider_ys, (std::vector<double>{72, 102, 132, 162, 192, 222}));
    // The debug change shows only after a redraw, which replaces the three spaces with a check
    // mark.
    session_->status.set_debug(true);
    gui().redraw();
    EXPECT_TRUE(scene().find_text("\u2713 Debug logging"));
}

TEST_F(DrawingTest, AboutBoxIsCentredAndStretchesWithTheWindow) {
    choose_from_menu(MenuRow::about);
    const auto rects = scene().rects();
    // The about box is the last rectangle drawn. It keeps a 52 px left edge and a 105 px top at
    // both sizes, while its right and bottom edges follow the window.
    EXPECT_EQ(rects.back().rect, (Rect{52, 105, 408, 285}));
    const std::pair<const char*, double> texts[] = {
        {"Torvane Bridge", 137}, {"Version 1.59", 167}, {"Click anywhere to close", 265}};
    for (const auto& [text, y] : texts) {
        const auto t = scene().find_text(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(t->x, 230);
        EXPECT_EQ(t->y, y);
        EXPECT_EQ(t->anchor, Anchor::Center);
    }
    // Both credit lines fit inside the box.
    for (const TextItem& t : scene().texts())
        if (t.y == 205 || t.y == 231) {
            // 356 − 8 leaves 4 px on each side inside the 356 px wide box.
            EXPECT_LE(canvas().text_width(t.font, t.text), 356 - 8) << t.text;
        }
    resize_window(500, 400);
    EXPECT_EQ(scene().rects().back().rect, (Rect{52, 105, 448, 320}));
    // The close hint stays 20 px above the box's bottom edge: 265 for 285, and 300 for 320.
    EXPECT_EQ(scene().find_text("Click anywhere to close")->y, 300);
}

TEST_F(DrawingTest, MiniLayoutWithTheLedBarUnderTheActiveCdu) {
    struct Case {
        const char* cdu;
        double bar_x1, bar_x2, dot_min, dot_max;
    };
    // The CDU buttons are 40 px wide and 48 px apart. Each bar starts 7 px in from its button's
    // left edge and is 26 px wide, and the dots' left edges run from bar_x1 + 1 to bar_x2 − 2.
    const Case cases[] = {{"L", 19, 45, 20, 43}, {"C", 67, 93, 68, 91}, {"R", 115, 141, 116, 139}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cdu);
        session_->runtime_config.set_active_cdu(c.cdu);
        // Mini mode is switched on only in the first case; later cases keep it and just redraw
        // with the new active CDU.
        if (!state().mini_mode) toggle_mini_mode();
        gui().redraw();
        EXPECT_EQ(scene().background, BridgeGui::MINI_BG);
        ASSERT_EQ(button_bounds().size(), 3u);
        EXPECT_EQ(button_bounds()[0].second, (Rect{12, 6, 52, 46}));
        EXPECT_EQ(button_bounds()[1].second, (Rect{60, 6, 100, 46}));
        EXPECT_EQ(button_bounds()[2].second, (Rect{108, 6, 148, 46}));
        EXPECT_EQ(scene().find_text("C")->x, 80);
        EXPECT_EQ(scene().find_text("C")->y, 19);
        std::vector<RectItem> bars, dots;
        for (const RectItem& r : scene().rects()) {
            // Bars and dots are told apart by their fill. Exactly one bar is drawn, under the
            // active CDU.
            if (r.fill == "#214F12") bars.push_back(r);
            if (r.fill == BridgeGui::MINI_ACTIVE_BAR) dots.push_back(r);
        }
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].rect, (Rect{c.bar_x1, 32, c.bar_x2, 38}));
        EXPECT_EQ(bars[0].width, 0);
        ASSERT_EQ(dots.size(), 48u);  // twelve in each of four rows
        double lo = 1e9, hi = -1e9;
        for (const RectItem& d : dots) {
            lo = std::min(lo, d.rect.x1);
            hi = std::max(hi, d.rect.x1);
            EXPECT_EQ(d.rect.x2 - d.rect.x1, 1);
            EXPECT_EQ(d.rect.y2 - d.rect.y1, 1);
            EXPECT_GE(d.rect.y1, 33);
            EXPECT_LE(d.rect.y1, 36);
            // A checkerboard: rows 0 and 2 start one pixel further right.
            const int row = int(d.rect.y1) - 33;
            // For the L bar at x 19, row 0 (y 33) has dots at x 21, 23, …, 43 and row 1 has dots
            // at x 20, 22, …, 42. For both, x − 19 − 1 + row is odd, and each row holds 12 dots.
            EXPECT_EQ((int(d.rect.x1) - int(c.bar_x1) - 1 + row) % 2, 1) << d.rect.x1 << "," << d.rect.y1;
        }
        EXPECT_EQ(lo, c.dot_min);
        EXPECT_EQ(hi, c.dot_max);
        // The mini layout draws neither the Quit button nor the version text.
        EXPECT_FALSE(scene().find_text("Quit"));
        EXPECT_FALSE(scene().find_text("v1.59"));
    }
}

}  // namespace
}  // namespace torvane::testing
