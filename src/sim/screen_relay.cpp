// SPDX-License-Identifier: MIT
// The screen relay: the cache of all three CDUs' rows, the debounced frame and the
// composing and sending of one frame.
#include "core/constants.hpp"
#include "core/errors.hpp"
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "sim/psx_text.hpp"
#include "sim/screen_relay.hpp"

namespace torvane {

namespace {

bool is_text_row(std::int64_t qs) { return qs >= CDU_TEXT_QS_FIRST && qs <= CDU_TEXT_QS_LAST; }
bool is_color_row(std::int64_t qs) { return qs >= CDU_COLOR_QS_FIRST && qs <= CDU_COLOR_QS_LAST; }

}  // namespace

ScreenRelay::ScreenRelay(const RuntimeConfig& runtime, StatusLog& status, ScreenOutput* display, TimerService& timers,
                         TimerClock& clock, const Event& stop_evt, ScreenStateSource& state)
    : display_(display),
      timers_(timers),
      clock_(clock),
      stop_evt_(stop_evt),
      state_(state),
      runtime_(runtime),
      status_(status) {}

void ScreenRelay::handle_fmc_line(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || !line.starts_with("Qs")) return;
    const std::string_view value = line.substr(eq + 1);
    const auto number = parse_psx_int(line.substr(2, eq - 2));
    if (!number) return;

    // The row is stored before the active CDU is read for the scheduling decision. A switch
    // to the row's CDU that comes before that read finds the row in the cache for its own
    // frame; one that comes after it is seen here, and the row schedules its frame.
    if (is_color_row(*number)) {
        step_point("screen row store");
        {
            MutexLock lk(cache_lock_);
            all_fmc_color_lines_[static_cast<std::size_t>(*number - CDU_COLOR_QS_FIRST)] = std::string(value);
        }
        const CduConfig& active = runtime_.get_active_cdu_config();
        if (*number >= active.color_qs_start && *number < active.color_qs_start + FMC_HEIGHT) schedule_fmc_frame();
        return;
    }
    if (!is_text_row(*number)) return;
    if (*number == runtime_.get_active_cdu_config().last_screen_qs() && state_.try_scratchpad_command(value)) return;
    step_point("screen row store");
    store_text_row(static_cast<int>(*number), std::string(value));
    const CduConfig& active = runtime_.get_active_cdu_config();
    if (*number >= active.first_screen_qs && *number <= active.last_screen_qs()) schedule_fmc_frame();
}

void ScreenRelay::schedule_fmc_frame() {
    MutexLock lk(fmc_lock_);
    fmc_dirty_ = true;
    if (stop_evt_.is_set()) return;  // stop has cancelled the timers; no new ones
    const double now = clock_.now();
    if (!debounce_due_since_) debounce_due_since_ = now;
    if (fmc_timer_ != 0) timers_.cancel(fmc_timer_);
    // Every row restarts the 50 ms wait, but rows arriving without pause cannot hold a
    // due frame back for longer than the maximum wait.
    const double latest = *debounce_due_since_ + FMC_DEBOUNCE_MAX_WAIT_SECONDS;
    double delay = FMC_DEBOUNCE_SECONDS;
    if (now + delay > latest) delay = latest > now ? latest - now : 0.0;
    const std::uint64_t generation = ++fmc_timer_generation_;
    fmc_timer_ = timers_.schedule("FMC debounce", delay, [this, generation] { debounce_fired(generation); });
}

void ScreenRelay::debounce_fired(std::uint64_t generation) {
    {
        MutexLock lk(fmc_lock_);
        // A timer replaced while it was already waking up leaves the frame to its successor.
        if (generation != fmc_timer_generation_ || fmc_timer_ == 0) return;
        fmc_timer_ = 0;
    }
    send_fmc_frame_logged("debounce");
}

void ScreenRelay::mark_dirty_and_send() {
    {
        MutexLock lk(fmc_lock_);
        fmc_dirty_ = true;
    }
    send_fmc_frame();
}

void ScreenRelay::send_fmc_frame_logged(std::string_view context) {
    try {
        send_fmc_frame();
    } catch (const std::exception& e) {
        status_.log("[FMC] " + std::string(context) + " frame failed: " + describe(e));
    }
}

void ScreenRelay::send_fmc_frame() {
    // Frames are taken and sent one at a time, so a newer state is never overtaken by an
    // older frame and the reports of two frames cannot interleave.
    MutexLock one_frame(frame_lock_);
    std::optional<std::vector<std::string>> waiting;
    {
        MutexLock lk(fmc_lock_);
        if (!fmc_dirty_ || about_overlay_active_) {
            if (about_overlay_active_) debounce_due_since_.reset();
            return;
        }
        fmc_dirty_ = false;
        debounce_due_since_.reset();
        waiting = waiting_rows_;
    }

    const CduConfig& active = runtime_.get_active_cdu_config();
    const char color = runtime_.get_cdu_color();
    std::vector<std::string> lines(FMC_HEIGHT);
    std::optional<std::vector<std::string>> color_lines;
    // The simulator's blank value is as stale as its screen while it is away.
    const std::int64_t blank = waiting ? 0 : state_.cdu_blank_value(active.letter);
    if (waiting) {
        lines = std::move(*waiting);
        lines.resize(FMC_HEIGHT);
    } else if (blank == 0) {
        MutexLock lk(cache_lock_);
        for (int i = 0; i < FMC_HEIGHT; ++i)
            lines[static_cast<std::size_t>(i)] =
                all_fmc_lines_[static_cast<std::size_t>(active.first_screen_qs + i - CDU_TEXT_QS_FIRST)];
        if (color == 'w') {
            color_lines.emplace(FMC_HEIGHT);
            for (int i = 0; i < FMC_HEIGHT; ++i)
                (*color_lines)[static_cast<std::size_t>(i)] =
                    all_fmc_color_lines_[static_cast<std::size_t>(active.color_qs_start + i - CDU_COLOR_QS_FIRST)];
        }
    }
    if (blank != 0)
        status_.log_debug("[CDU BLANK] CDU " + std::string(1, active.letter) +
                          " screen blanked value=" + std::to_string(blank));

    std::optional<int> bar_step;
    {
        MutexLock lk(fmc_lock_);
        if (brightness_overlay_step_ && brightness_overlay_until_ &&
            clock_.now() < *brightness_overlay_until_)
            bar_step = brightness_overlay_step_;
    }
    if (bar_step) {
        lines[FMC_HEIGHT - 1] = brightness_overlay_line(*bar_step);
        if (color_lines) (*color_lines)[FMC_HEIGHT - 1] = std::string(FMC_WIDTH, 'w');
    }

    status_.log_debug("[FMC] frame queued");
    if (stop_evt_.is_set() || run_stop_.stop_requested()) return;
    if (display_ == nullptr) return;
    try {
        display_->send_lines(lines, color_lines ? &*color_lines : nullptr);
    } catch (const InvalidValueError& e) {
        if (!is_not_open_error(e)) throw;
        status_.log_debug("[HID] skipped FMC frame: device is no longer open");
    } catch (const IoError& e) {
        status_.log_debug("[HID] skipped FMC frame after write failure: " + describe(e));
    }
}


void ScreenRelay::show_waiting_screen(std::vector<std::string> rows) {
    {
        MutexLock lk(fmc_lock_);
        waiting_rows_ = std::move(rows);
        fmc_dirty_ = true;
    }
    send_fmc_frame_logged("waiting screen");
}

void ScreenRelay::leave_waiting_screen() {
    {
        MutexLock lk(fmc_lock_);
        if (!waiting_rows_) return;
        waiting_rows_.reset();
    }
    schedule_fmc_frame();
}

bool ScreenRelay::waiting_screen_shown() const {
    MutexLock lk(fmc_lock_);
    return waiting_rows_.has_value();
}

void ScreenRelay::store_text_row(int qs, std::string value) {
    if (!is_text_row(qs)) return;
    MutexLock lk(cache_lock_);
    all_fmc_lines_[static_cast<std::size_t>(qs - CDU_TEXT_QS_FIRST)] = std::move(value);
}

void ScreenRelay::cancel_timers() {
    MutexLock lk(fmc_lock_);
    if (fmc_timer_ != 0) timers_.cancel(fmc_timer_);
    fmc_timer_ = 0;
    if (brightness_overlay_timer_ != 0) timers_.cancel(brightness_overlay_timer_);
    brightness_overlay_timer_ = 0;
}

void ScreenRelay::wait_for_frame_in_flight() { MutexLock barrier(frame_lock_); }

std::string ScreenRelay::fmc_line(int qs) const {
    if (!is_text_row(qs)) return {};
    MutexLock lk(cache_lock_);
    return all_fmc_lines_[static_cast<std::size_t>(qs - CDU_TEXT_QS_FIRST)];
}

std::string ScreenRelay::fmc_color_line(int qs) const {
    if (!is_color_row(qs)) return {};
    MutexLock lk(cache_lock_);
    return all_fmc_color_lines_[static_cast<std::size_t>(qs - CDU_COLOR_QS_FIRST)];
}

bool ScreenRelay::brightness_overlay_on() const {
    MutexLock lk(fmc_lock_);
    return brightness_overlay_step_.has_value() && brightness_overlay_until_ && clock_.now() < *brightness_overlay_until_;
}

bool ScreenRelay::about_overlay_active() const {
    MutexLock lk(fmc_lock_);
    return about_overlay_active_;
}

}  // namespace torvane
