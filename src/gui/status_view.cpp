// SPDX-License-Identifier: MIT
// The panel's and the simulator's states at a glance: taken over from the bridge's threads
// through queued calls, drawn as a strip across the top edge of the log panel in full mode
// and as two marks beside the CDU buttons in mini mode, with the full text under the
// pointer as a tooltip. Also the intake of the settings panel's gathered panel list.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <algorithm>

#include "gui/bridge_gui.hpp"
#include "gui/canvas_widget.hpp"

namespace torvane {

namespace {

CanvasFont helvetica(int size, bool bold = false) { return CanvasFont{"Helvetica", size, bold}; }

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

void BridgeGui::panel_status_changed(const PanelStatus& status) {
    QMetaObject::invokeMethod(
        root_.get(),
        [this, status] {
            if (destroyed_ || state_.panel_status == status) return;
            state_.panel_status = status;
            // A panel chosen or lost may change what the settings panel lists.
            if (state_.settings_open) panel_list_watch_->request(false);
            draw();
        },
        Qt::QueuedConnection);
}

void BridgeGui::link_status_changed(const LinkStatus& status) {
    QMetaObject::invokeMethod(
        root_.get(),
        [this, status] {
            if (destroyed_ || state_.link_status == status) return;
            state_.link_status = status;
            draw();
        },
        Qt::QueuedConnection);
}

void BridgeGui::take_panel_list(const PanelListView& view) {
    if (destroyed_) return;
    // Only the gathering asked for by an opening fills the address fields: later ones must
    // not overwrite what the user is typing.
    if (address_load_pending_ && state_.settings_open) {
        address_load_pending_ = false;
        address_editor_->load(view.psx_host, view.psx_port);
    }
    if (state_.panel_list == view) return;
    state_.panel_list = view;
    draw();
}

bool BridgeGui::settle_panel_list(std::chrono::milliseconds timeout) {
    const bool idle = panel_list_watch_->wait_idle(timeout);
    QCoreApplication::sendPostedEvents(root_.get(), QEvent::MetaCall);
    return idle;
}

// One line: the panel's mark and words, then the simulator's ("PSX" and its words). When
// both do not fit, the shorter part keeps its words and the longer one is cut (each at
// half the line when both need more); the tooltip has all of it.
void BridgeGui::draw_status_strip(double margin, double right, double top) {
    const double middle = top + STRIP_MIDDLE;
    const CanvasFont font = helvetica(9);
    const double left = margin + 12, end = right - 12;
    const std::string words[] = {panel_status_words(state_.panel_status),
                                 "PSX " + link_status_words(state_.link_status)};
    const StatusTone tones[] = {panel_status_tone(state_.panel_status), link_status_tone(state_.link_status)};
    const std::string tips[] = {panel_status_text(state_.panel_status), link_status_text(state_.link_status)};
    // Each part's natural width, mark and gap included; the panel's part ends where the
    // simulator's begins.
    const double need[] = {MARK_SIZE + 5.0 + canvas_->text_width(font, words[0]) + 14,
                           MARK_SIZE + 5.0 + canvas_->text_width(font, words[1])};
    const double room = end - left;
    double panel_end = left + need[0];
    if (need[0] + need[1] > room) panel_end = need[1] <= room / 2 ? end - need[1] : left + std::min(need[0], room / 2);
    const double starts[] = {left, panel_end}, ends[] = {panel_end - 14, end};
    for (int i = 0; i < 2; ++i) {
        const Rect mark{starts[i], middle - MARK_SIZE / 2.0, starts[i] + MARK_SIZE, middle + MARK_SIZE / 2.0};
        scene_.rect(mark, tone_colour(tones[i], false), "", 0);
        const double text_left = mark.x2 + 5;
        std::string shown = words[i];
        const int fits = static_cast<int>(ends[i] - text_left);
        if (canvas_->text_width(font, shown) > fits) {
            while (!shown.empty() && canvas_->text_width(font, shown + ELLIPSIS) > fits) {
                shown.pop_back();
                while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
            }
            shown += ELLIPSIS;
        }
        scene_.text(text_left, middle, shown, Anchor::West, MUTED_FG, font);
        state_.status_tip_bounds.emplace_back(Rect{starts[i], top + 1, ends[i], top + 2 * STRIP_MIDDLE - 1}, tips[i]);
    }
}

void BridgeGui::draw_mini_status_marks() {
    // Right of the R button (x 108 to 148), one above the other.
    const double x1 = 151, x2 = x1 + MARK_SIZE;
    const struct {
        double top;
        StatusTone tone;
        std::string text;
        Rect tip;
    } marks[] = {
        {12, panel_status_tone(state_.panel_status), panel_status_text(state_.panel_status), Rect{149, 0, 160, 25}},
        {33, link_status_tone(state_.link_status), link_status_text(state_.link_status), Rect{149, 26, 160, 52}},
    };
    for (const auto& m : marks) {
        scene_.rect(Rect{x1, m.top, x2, m.top + MARK_SIZE}, tone_colour(m.tone, true), "#14120F", 1);
        state_.status_tip_bounds.emplace_back(m.tip, m.text);
    }
}

std::string BridgeGui::status_tip_at(double x, double y) const {
    for (const auto& [rect, text] : state_.status_tip_bounds)
        if (rect.contains(x, y)) return text;
    return {};
}

}  // namespace torvane
