// SPDX-License-Identifier: MIT
// The drawing pass: the whole window rebuilt as canvas items from state, with the hit
// rectangles of this drawing. The canvas is repainted only when the items changed.
#include <algorithm>
#include <string>

#include "core/constants.hpp"
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/canvas_widget.hpp"
#include "gui/window_style.hpp"

namespace torvane {

namespace {

// Builds a Helvetica font of the given point size; bold defaults to false, so only callers that
// pass true get the bold weight.
CanvasFont helvetica(int size, bool bold = false) { return CanvasFont{"Helvetica", size, bold}; }

constexpr const char* TRACK_FILL = "#D7CABB";
constexpr const char* THUMB_FILL = "#9B8975";
constexpr const char* THUMB_OUTLINE = "#796A5B";
constexpr const char* LED_BAR_FILL = "#214F12";

// Inset of the log panel and the button row from the window's left and right edges in the full
// window; the content's right edge r is W - MARGIN.
constexpr int MARGIN = 16;
// Top edge of the log panel, shared with the status strip, which is drawn at the same top.
constexpr int LOG_TOP = 49;

constexpr const char* ABOUT_FONT_CREDIT = "Font: DejaVu fonts team, Bitstream Vera";

}  // namespace

void BridgeGui::draw() {
    // Nothing is drawn once the window is destroyed or while there is no canvas yet.
    if (destroyed_ || !canvas_) return;
    const int min_w = state_.mini_mode ? MINI_WIDTH : FULL_WIDTH;
    const int min_h = state_.mini_mode ? MINI_HEIGHT : FULL_HEIGHT;
    // The layout never goes below the mode's minimum size, so a window reported smaller than that
    // is still drawn at the minimum size.
    const int W = std::max(root_->width(), min_w);
    const int H = std::max(root_->height(), min_h);

    // The previous items are kept only for the comparison at the end; scene_ starts empty, so each
    // pass rebuilds every item from state.
    CanvasScene previous = std::move(scene_);
    scene_ = CanvasScene{};
    // Hit rectangles belong to one drawing: they are cleared first and refilled by the draw calls
    // below, so a press cannot match a place this pass did not draw.
    state_.button_bounds.clear();
    state_.log_thumb_bounds.reset();
    state_.log_track_bounds.reset();
    state_.menu_button_bounds.reset();
    state_.status_tip_bounds.clear();

    if (state_.mini_mode) {
        // The mini window draws no menu, settings panel or device list, so their places are
        // dropped here rather than left from the last full drawing.
        state_.menu_bounds.reset();
        state_.settings_panel_bounds.reset();
        state_.device_field_bounds.reset();
        state_.device_option_bounds.clear();
        draw_address_fields(W);  // hides the address fields
        draw_mini(W, H);
        draw_mini_status_marks();
    } else {
        // Only the full window sets the background here; draw_mini sets its own.
        scene_.background = WINDOW_BG;
        const int r = W - MARGIN;
        // Buttons are 30 px tall with their bottom edge 16 px above the window's bottom, and the
        // log panel stops 13 px above them.
        const int button_top = H - 46, button_bottom = H - 16;
        draw_header(r);
        draw_log(MARGIN, r, LOG_TOP, button_top - 13);
        // Drawn after the log, so where the two overlap at LOG_TOP the strip's items lie on top.
        draw_status_strip(MARGIN, r, LOG_TOP);
        draw_cdu_buttons(MARGIN, button_top, button_bottom);
        // The place keeps the name QUIT while the label switches to Close once the bridge thread
        // has ended; the button is 88 px wide and right-aligned to r.
        draw_button("QUIT", r - 88, button_top, r, button_bottom, bridge_thread_ended() ? "Close" : "Quit");
        // Menu, about box and settings are drawn last, so their items lie on top of the log and
        // the buttons.
        draw_menu(r);
        draw_about(W, H);
        draw_settings(W, H);
    }
    // CanvasScene's defaulted == compares the background and every item in order, so a refresh
    // that yields identical items triggers no repaint.
    if (!(scene_ == previous)) canvas_->update();
}

// A PANEL_BG box with a one-pixel BORDER_FG outline.
void BridgeGui::draw_panel(double x1, double y1, double x2, double y2) {
    scene_.rect(Rect{x1, y1, x2, y2}, PANEL_BG, BORDER_FG, 1);
}

// The version text ends 28 px left of r to leave room for the menu glyph at r. The menu button's
// hit box reaches 2 px past r and spans y 10 to 40 around the text line at 25.
void BridgeGui::draw_header(double r) {
    scene_.text(16, 25, display_title(), Anchor::West, TITLE_FG, helvetica(15, true));
    scene_.text(r - 28, 25, "v" + std::string(VERSION), Anchor::East, TITLE_FG, helvetica(15));
    scene_.text(r, 25, "\u22EF", Anchor::East, TITLE_FG, helvetica(18, true));
    state_.menu_button_bounds = Rect{r - 22, 10, r + 2, 40};
}

void BridgeGui::draw_button(const std::string& name, double x1, double y1, double x2, double y2,
                            const std::string& label, bool active) {
    scene_.rect(Rect{x1, y1, x2, y2}, active ? BUTTON_ACTIVE_BG : BUTTON_BG, BORDER_FG, 1);
    scene_.text((x1 + x2) / 2, (y1 + y2) / 2, label, Anchor::Center, active ? BUTTON_ACTIVE_TEXT : BUTTON_TEXT,
                helvetica(12, active));
    // The hit place is stored under name, not label, so a press maps to the same action whatever
    // the label reads.
    state_.button_bounds.emplace_back(name, Rect{x1, y1, x2, y2});
}

// Buttons are 70 px wide on a 78 px pitch: with margin 16, L spans 16–86, C 94–164 and R 172–242.
// Mode sits 18 px further, at 268–338.
void BridgeGui::draw_cdu_buttons(double margin, double top, double bottom, bool include_mode) {
    // Only the button whose letter equals the configured active CDU is drawn active.
    const char active = session_.runtime_config.get_active_cdu();
    const char letters[] = {'L', 'C', 'R'};
    for (int i = 0; i < 3; ++i) {
        const double x1 = margin + i * 78;
        const std::string letter(1, letters[i]);
        draw_button(letter, x1, top, x1 + 70, bottom, "CDU " + letter, letters[i] == active);
    }
    if (include_mode) {
        const double x1 = margin + 3 * 78 + 18;
        draw_button("MODE", x1, top, x1 + 70, bottom, "Mini");
    }
}

const std::vector<std::string>& BridgeGui::wrapped_log_lines() {
    // Wraps to the width stored by the last draw_log, never below 80 px, measuring each piece with
    // the log font.
    return log_lines_.visual_lines(std::max(80, state_.log_content_width),
                                   [this](std::string_view text) { return measure_log_text(text); });
}

int BridgeGui::visible_log_line_count() const {
    // Before any log has been drawn there is no track, so ten lines are assumed.
    if (!state_.log_track_bounds) return 10;
    const auto& t = *state_.log_track_bounds;
    // Track height less 8 px, in whole lines, at least one.
    return std::max(1, static_cast<int>(t.y2 - t.y1 - 8) / LOG_LINE_HEIGHT);
}

void BridgeGui::draw_log(double m, double r, double top, double bottom) {
    draw_panel(m, top, r, bottom);
    // The text area leaves 30 px on the right for the scroll track, which spans r-18 to r-8.
    const int text_left = static_cast<int>(m) + 12, text_right = static_cast<int>(r) - 30;
    const int text_top = static_cast<int>(top) + 18, text_bottom = static_cast<int>(bottom) - 8;
    // Stored before wrapped_log_lines below, so this pass wraps the lines to this pass's width.
    state_.log_content_width = std::max(80, text_right - text_left);
    const Rect track{r - 18, static_cast<double>(text_top), r - 8, static_cast<double>(text_bottom)};
    state_.log_track_bounds = track;

    const std::vector<std::string>& lines = wrapped_log_lines();
    const int n = static_cast<int>(lines.size());
    const int visible = std::max(1, (text_bottom - text_top) / LOG_LINE_HEIGHT);
    const int max_offset = std::max(0, n - visible);
    state_.log_scroll_offset = std::clamp(state_.log_scroll_offset, 0, max_offset);
    const int offset = state_.log_scroll_offset;
    const int first = std::max(0, n - visible - offset);
    const int last = std::min(n, first + visible);

    const CanvasFont log_font{std::string(LOG_FONT_FAMILY), 10, false};
    // An empty log gives first == last, which shows the placeholder.
    if (first < last) {
        for (int i = first; i < last; ++i)
            scene_.text(text_left, text_top + LOG_LINE_HEIGHT * (i - first), lines[i], Anchor::NorthWest, TEXT_FG,
                        log_font);
    } else {
        scene_.text(text_left, text_top, "No log messages yet.", Anchor::NorthWest, MUTED_FG, helvetica(11));
    }

    scene_.rect(track, TRACK_FILL, BORDER_FG, 1);
    // Inside this branch max_offset = n - visible is at least 1, so the division below never
    // divides by zero.
    if (n > visible) {
        const int h = text_bottom - text_top;
        // The thumb's height is proportional to the visible share, at least 20 px. For example,
        // h=200, visible=10 and n=25 give 80.
        const int thumb_height = std::max(20, static_cast<int>(static_cast<double>(h) * visible / n));
        const int usable = h - thumb_height;
        // Offset 0 puts the thumb at the bottom, next to the newest lines; offset max_offset puts
        // it at text_top.
        const double ratio = 1.0 - static_cast<double>(offset) / max_offset;
        const int thumb_top = text_top + static_cast<int>(usable * ratio);
        const int thumb_bottom = thumb_top + thumb_height;
        scene_.rect(Rect{track.x1 + 1, static_cast<double>(thumb_top), track.x2 - 1, static_cast<double>(thumb_bottom)},
                    THUMB_FILL, THUMB_OUTLINE, 1);
        // The hit box spans the track's full width, though the drawn thumb is inset 1 px on each
        // side.
        state_.log_thumb_bounds = Rect{track.x1, static_cast<double>(thumb_top), track.x2, static_cast<double>(thumb_bottom)};
    }
}

void BridgeGui::draw_menu(double r) {
    // Clearing the bounds when the menu is hidden keeps a press from matching the box of an
    // earlier drawing.
    if (state_.mini_mode || !state_.menu_open) {
        state_.menu_bounds.reset();
        return;
    }
    // Both check marks are read afresh on each drawing, so they follow changes made elsewhere.
    const bool starts_with_system = autostart_enabled();
    const std::string items[] = {"Copy log",
                                 session_.status.debug() ? "\u2713 Debug logging" : "   Debug logging",
                                 "Settings",
                                 "Open log folder",
                                 starts_with_system ? "\u2713 Start with the system" : "   Start with the system",
                                 "About"};
    constexpr int count = static_cast<int>(std::size(items));
    // 170 px wide below the header, 30 px per row: six rows span y 42 to 222. Text is centred at
    // 57+30i, and a separator is drawn at 72+30i after each row but the last.
    const Rect box{r - 170, 42, r, 42.0 + 30 * count};
    scene_.rect(box, MENU_BG, BORDER_FG, 1);
    state_.menu_bounds = box;
    for (int i = 0; i < count; ++i) {
        scene_.text(r - 160, 57 + 30 * i, items[i], Anchor::West, TEXT_FG, helvetica(11));
        if (i < count - 1) scene_.line(r - 170, 72 + 30 * i, r, 72 + 30 * i, BORDER_FG);
    }
}

void BridgeGui::draw_about(double W, double H) {
    if (state_.mini_mode || !state_.about_open) return;
    // The panel is inset 52 px from each side, 105 px from the top and 80 px from the bottom; the
    // closing hint sits 20 px above its bottom edge.
    scene_.rect(Rect{52, 105, W - 52, H - 80}, PANEL_BG, BORDER_FG, 1);
    const double cx = W / 2;
    scene_.text(cx, 137, std::string(APPLICATION_TITLE), Anchor::Center, TEXT_FG, helvetica(14, true));
    scene_.text(cx, 167, "Version " + std::string(VERSION), Anchor::Center, MUTED_FG, helvetica(11));
    scene_.text(cx, 205, ABOUT_FONT_CREDIT, Anchor::Center, TEXT_FG, helvetica(11));
    scene_.text(cx, 231, std::string(AUTHOR_CREDIT), Anchor::Center, MUTED_FG, helvetica(11));
    scene_.text(cx, H - 100, "Click anywhere to close", Anchor::Center, MUTED_FG, helvetica(10));
}

// The size is ignored because the mini layout is fixed. Buttons are 40 px wide on a 48 px pitch
// from x 12: L spans 12–52, C 60–100 and R 108–148, all from y 6 to 46.
void BridgeGui::draw_mini(double, double) {
    scene_.background = MINI_BG;
    const char active = session_.runtime_config.get_active_cdu();
    const char letters[] = {'L', 'C', 'R'};
    for (int i = 0; i < 3; ++i) {
        const int x1 = 12 + 48 * i, x2 = x1 + 40;
        const std::string letter(1, letters[i]);
        scene_.rect(Rect{double(x1), 6, double(x2), 46}, MINI_BUTTON_BG, MINI_BUTTON_BG, 1);
        scene_.text((x1 + x2) / 2.0, 19, letter, Anchor::Center, MINI_BUTTON_TEXT, helvetica(12, true));
        state_.button_bounds.emplace_back(letter, Rect{double(x1), 6, double(x2), 46});
        // Only the active CDU gets the LED bar.
        if (letters[i] != active) continue;
        // The lit LED bar: a checkerboard of one-pixel dots on a dark bar.
        scene_.rect(Rect{double(x1 + 7), 32, double(x2 - 7), 38}, LED_BAR_FILL, LED_BAR_FILL, 0);
        const int inner_right = x2 - 8;
        for (int row = 0; row < 4; ++row) {
            const int y = 33 + row;
            // Rows y 33 to 36 alternate their start between x1+9 and x1+8 in steps of 2, giving a
            // checkerboard. For L, inner_right is 44: row 0 has dots at 21…43 and row 1 at 20…42.
            for (int x = (row % 2 == 0) ? x1 + 9 : x1 + 8; x < inner_right; x += 2)
                scene_.rect(Rect{double(x), double(y), double(std::min(x + 1, inner_right)), double(y + 1)},
                            MINI_ACTIVE_BAR, MINI_ACTIVE_BAR, 0);
        }
    }
}

}  // namespace torvane
