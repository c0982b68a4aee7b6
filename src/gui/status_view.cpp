// SPDX-License-Identifier: MIT
#include "gui/status_view.hpp"

#include <algorithm>

#include "gui/window_look.hpp"

namespace torvane {

namespace {

const char* tone_colour(StatusTone tone, bool mini) {
    switch (tone) {
        case StatusTone::Good: return mini ? "#3FD15A" : "#2F7D4A";
        case StatusTone::Pending: return "#D9A21B";
        case StatusTone::Bad: return "#C8321E";
        case StatusTone::Off: break;
    }
    return "#8E8E8E";
}

constexpr int MARK_SIZE = 7;
constexpr double STRIP_MIDDLE = 9;  // below the log panel's top edge, above its first line
constexpr const char* ELLIPSIS = "\u2026";

}  // namespace

bool StatusView::take(const PanelStatus& status) {
    if (panel_status_ == status) return false;
    panel_status_ = status;
    return true;
}

bool StatusView::take(const LinkStatus& status) {
    if (link_status_ == status) return false;
    link_status_ = status;
    return true;
}

// One line: the panel's mark and words, then the simulator's ("PSX" and its words). When
// both do not fit, the shorter part keeps its words and the longer one is cut (each at
// half the line when both need more); the tooltip has all of it.
void StatusView::draw_strip(CanvasScene& scene, double margin, double right, double top) {
    const double middle = top + STRIP_MIDDLE;
    const CanvasFont font = ui_font(9);
    const double left = margin + 12, end = right - 12;
    const std::string words[] = {panel_status_words(panel_status_), "PSX " + link_status_words(link_status_)};
    const StatusTone tones[] = {panel_status_tone(panel_status_), link_status_tone(link_status_)};
    const std::string tips[] = {panel_status_text(panel_status_), link_status_text(link_status_)};
    // Each part's natural width, mark and gap included; the panel's part ends where the
    // simulator's begins.
    const double need[] = {MARK_SIZE + 5.0 + measure_(font, words[0]) + 14, MARK_SIZE + 5.0 + measure_(font, words[1])};
    const double room = end - left;
    double panel_end = left + need[0];
    if (need[0] + need[1] > room) panel_end = need[1] <= room / 2 ? end - need[1] : left + std::min(need[0], room / 2);
    const double starts[] = {left, panel_end}, ends[] = {panel_end - 14, end};
    for (int i = 0; i < 2; ++i) {
        const Rect mark{starts[i], middle - MARK_SIZE / 2.0, starts[i] + MARK_SIZE, middle + MARK_SIZE / 2.0};
        scene.rect(mark, tone_colour(tones[i], false), "", 0);
        const double text_left = mark.x2 + 5;
        std::string shown = words[i];
        const int fits = static_cast<int>(ends[i] - text_left);
        if (measure_(font, shown) > fits) {
            while (!shown.empty() && measure_(font, shown + ELLIPSIS) > fits) {
                shown.pop_back();
                while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
            }
            shown += ELLIPSIS;
        }
        scene.text(text_left, middle, shown, Anchor::West, WindowLook::MUTED_FG, font);
        tips_.emplace_back(Rect{starts[i], top + 1, ends[i], top + 2 * STRIP_MIDDLE - 1}, tips[i]);
    }
}

void StatusView::draw_mini_marks(CanvasScene& scene) {
    // Right of the R button (x 108 to 148), one above the other.
    const double x1 = 151, x2 = x1 + MARK_SIZE;
    const struct {
        double top;
        StatusTone tone;
        std::string text;
        Rect tip;
    } marks[] = {
        {12, panel_status_tone(panel_status_), panel_status_text(panel_status_), Rect{149, 0, 160, 25}},
        {33, link_status_tone(link_status_), link_status_text(link_status_), Rect{149, 26, 160, 52}},
    };
    for (const auto& m : marks) {
        scene.rect(Rect{x1, m.top, x2, m.top + MARK_SIZE}, tone_colour(m.tone, true), "#14120F", 1);
        tips_.emplace_back(m.tip, m.text);
    }
}

std::string StatusView::tip_at(double x, double y) const {
    for (const auto& [rect, text] : tips_)
        if (rect.contains(x, y)) return text;
    return {};
}

}  // namespace torvane
