// SPDX-License-Identifier: MIT
#pragma once
// The log panel: the kept lines wrapped to the panel's width, the newest at the bottom, with
// a scroll bar. The view keeps its distance from the newest line while lines arrive.
//
// Threads: add from any thread (queue_ under queue_lock_); everything else on the window
// thread.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/thread_annotations.hpp"
#include "gui/canvas_items.hpp"
#include "gui/hit_regions.hpp"
#include "gui/log_wrap.hpp"

namespace torvane {

class LogView {
public:
    // measure: a text's width in the log's font.
    explicit LogView(MeasureText measure) : measure_(std::move(measure)) {}

    // Any thread: queues the message for take_queued. Never waits on the window.
    void add(std::string_view message) EXCLUDES(queue_lock_);
    // Takes the queued messages into the log.
    void take_queued() EXCLUDES(queue_lock_);

    std::vector<std::string> lines() const { return lines_.lines(); }
    // The lines as wrapped to the log's width, the newest last.
    const std::vector<std::string>& wrapped_lines();
    int measure(std::string_view text) const { return measure_(text); }

    // Draws the panel between these edges and records the track and the thumb.
    void draw(CanvasScene& scene, HitRegions& regions, double margin, double right, double top, double bottom);
    // A drawing without the log (mini mode) leaves it without track and thumb.
    void forget_layout();

    // By whole lines (negative: toward older ones), within what there is.
    void scroll(int lines);
    // Where a drag of the thumb has its middle; false when there is nothing to scroll.
    bool drag_to(double y);
    void start_drag() { dragging_ = true; }
    void end_drag() { dragging_ = false; }

    bool dragging() const { return dragging_; }
    int scroll_offset() const { return scroll_offset_; }  // lines above the newest
    int content_width() const { return content_width_; }
    const std::optional<Rect>& track() const { return track_; }
    const std::optional<Rect>& thumb() const { return thumb_; }

private:
    int visible_line_count() const;

    MeasureText measure_;
    LogLines lines_;
    int scroll_offset_ = 0;
    int content_width_ = 0;
    bool dragging_ = false;
    std::optional<Rect> track_, thumb_;

    Mutex queue_lock_;
    std::deque<std::string> queue_ GUARDED_BY(queue_lock_);
};

}  // namespace torvane
