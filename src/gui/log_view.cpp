// SPDX-License-Identifier: MIT
#include "gui/log_view.hpp"

#include <algorithm>
#include <cmath>

#include "gui/fonts.hpp"
#include "gui/window_look.hpp"

namespace torvane {

namespace {

// Keeps the full window's log panel. add queues messages under queue_lock_, and take_queued moves
// the whole queue into lines_, split into log lines. draw wraps the lines to the panel width and
// shows the rows that end scroll_offset_ rows above the newest. It also records the track and
// thumb for hit testing. scroll and drag_to work from that recorded track, so before any draw
// drag_to does nothing and scroll assumes ten visible rows.
constexpr const char* TRACK_FILL = "#D7CABB";
constexpr const char* THUMB_FILL = "#9B8975";
constexpr const char* THUMB_OUTLINE = "#796A5B";
constexpr int LINE_HEIGHT = WindowLook::LOG_LINE_HEIGHT;

// Nearest integer, an exact half going to the even neighbour.
int round_half_even(double v) {
    const double lower = std::floor(v);
    const double diff = v - lower;
    // Example: 2.5 reaches the tie with lower 2 and gives 2, and 3.5 gives 4. -0.5 gives 0, since
    // -1 % 2 is -1, not 0.
    if (diff > 0.5) return static_cast<int>(lower) + 1;
    if (diff < 0.5) return static_cast<int>(lower);
    const int l = static_cast<int>(lower);
    return (l % 2 == 0) ? l : l + 1;
}

}  // namespace

void LogView::add(std::string_view message) {
    MutexLock lk(queue_lock_);
    queue_.emplace_back(message);
}

void LogView::take_queued() {
    std::deque<std::string> batch;
    {
        MutexLock lk(queue_lock_);
        // Splitting after the swap keeps the lock held only for the exchange, and queue_ starts
        // empty again.
        batch.swap(queue_);
    }
    // The view keeps its distance from the newest line: the offset is left alone here.
    for (const auto& message : batch) lines_.append(split_log_message(message));
}

const std::vector<std::string>& LogView::wrapped_lines() {
    // This uses the same floor of 80 as draw. visual_lines rewraps every line only when this width
    // changes; otherwise it wraps only the newly appended lines.
    return lines_.visual_lines(std::max(80, content_width_), measure_);
}

int LogView::visible_line_count() const {
    if (!track_) return 10;
    return std::max(1, static_cast<int>(track_->y2 - track_->y1 - 8) / LINE_HEIGHT);
}

void LogView::forget_layout() {
    track_.reset();
    thumb_.reset();
}

void LogView::draw(CanvasScene& scene, HitRegions& regions, double m, double r, double top, double bottom) {
    forget_layout();
    scene.rect(Rect{m, top, r, bottom}, WindowLook::PANEL_BG, WindowLook::BORDER_FG, 1);
    const int text_left = static_cast<int>(m) + 12, text_right = static_cast<int>(r) - 30;
    const int text_top = static_cast<int>(top) + 18, text_bottom = static_cast<int>(bottom) - 8;
    content_width_ = std::max(80, text_right - text_left);
    const Rect track{r - 18, static_cast<double>(text_top), r - 8, static_cast<double>(text_bottom)};
    track_ = track;
    regions.add(region::LOG_TRACK, track);

    const std::vector<std::string>& lines = wrapped_lines();
    const int n = static_cast<int>(lines.size());
    const int visible = std::max(1, (text_bottom - text_top) / LINE_HEIGHT);
    const int max_offset = std::max(0, n - visible);
    // Lines may have been dropped or rewrapped since the last draw, so the offset is pulled back
    // into range. Example: with 50 rows and 20 visible, offsets run from 0 to 30, and offset 5
    // shows rows 25 to 44.
    scroll_offset_ = std::clamp(scroll_offset_, 0, max_offset);
    const int first = std::max(0, n - visible - scroll_offset_);
    const int last = std::min(n, first + visible);

    if (first < last) {
        for (int i = first; i < last; ++i)
            scene.text(text_left, text_top + LINE_HEIGHT * (i - first), lines[i], Anchor::NorthWest,
                       WindowLook::TEXT_FG, log_font());
    } else {
        scene.text(text_left, text_top, "No log messages yet.", Anchor::NorthWest, WindowLook::MUTED_FG, ui_font(11));
    }

    scene.rect(track, TRACK_FILL, WindowLook::BORDER_FG, 1);
    if (n > visible) {
        const int h = text_bottom - text_top;
        // The thumb is at least 20 pixels, otherwise in proportion: a 200-pixel track with 20 of
        // 100 rows visible gives 40.
        const int thumb_height = std::max(20, static_cast<int>(static_cast<double>(h) * visible / n));
        const int usable = h - thumb_height;
        // max_offset is positive here because n exceeds visible. Offset 0, the newest rows, puts
        // the thumb at the bottom, and the largest offset puts it at the top.
        const double ratio = 1.0 - static_cast<double>(scroll_offset_) / max_offset;
        const double thumb_top = text_top + static_cast<int>(usable * ratio);
        const double thumb_bottom = thumb_top + thumb_height;
        scene.rect(Rect{track.x1 + 1, thumb_top, track.x2 - 1, thumb_bottom}, THUMB_FILL, THUMB_OUTLINE, 1);
        thumb_ = Rect{track.x1, thumb_top, track.x2, thumb_bottom};
        regions.add(region::LOG_THUMB, *thumb_, 0, true);
    }
}

void LogView::scroll(int lines) {
    const int max_offset = std::max(0, static_cast<int>(wrapped_lines().size()) - visible_line_count());
    scroll_offset_ = std::clamp(scroll_offset_ - lines, 0, max_offset);
}

bool LogView::drag_to(double y) {
    if (!track_) return false;
    const int y1 = static_cast<int>(track_->y1), y2 = static_cast<int>(track_->y2);
    const int visible = visible_line_count();
    const int n = static_cast<int>(wrapped_lines().size());
    const int max_offset = std::max(0, n - visible);
    // With nothing to drag, false tells the caller not to redraw.
    if (max_offset == 0) return false;
    const int h = std::max(1, y2 - y1);
    const int thumb_height = std::max(20, static_cast<int>(static_cast<double>(h) * visible / n));
    const int usable = std::max(1, h - thumb_height);
    // The thumb is centred on the pointer, kept inside the track, and its top is mapped back to an
    // offset. Example: a track from 100, height 200 and thumb 40 leaves usable 160. y 180 gives
    // top 160 and ratio 0.375, and max_offset 80 gives (1 - 0.375) * 80 = 50.
    int thumb_top = static_cast<int>(std::floor(y)) - thumb_height / 2;
    thumb_top = std::max(y1, std::min(thumb_top, y2 - thumb_height));
    const double ratio = static_cast<double>(thumb_top - y1) / usable;
    scroll_offset_ = round_half_even((1.0 - ratio) * max_offset);
    return true;
}

}  // namespace torvane
