// SPDX-License-Identifier: MIT
#pragma once
// ScreenRelay: the screen half of the simulator link. Caches the screen rows of all three
// CDUs, gathers bursts of rows of the active CDU into one frame with a short debounce,
// sends whole frames to the panel's display, and lays the brightness bar and the about
// screen over the simulator's screen.
//
// Threads: the receive thread (rows), the link's timer thread (debounce, end of the bar),
// the bridge loop (brightness bar), the window thread (about screen) and whoever changes
// the simulator state (frames sent at once).
// Locks and what they guard:
//   frame_lock_: one frame composed and sent at a time; taken before fmc_lock_ and
//                cache_lock_, and before the simulator state's lock that the blank value
//                is read under. Never taken while another lock of the link is held.
//   fmc_lock_  : fmc_dirty_, the debounce and bar timers, brightness_overlay_*,
//                about_overlay_active_, waiting_rows_. Never held while a frame is composed or sent, nor
//                while calling out; the timer service's lock may be taken under it.
//   cache_lock_: all_fmc_lines_, all_fmc_color_lines_. A leaf lock.
// Set before use, read-only afterwards: display_, state_, step_hook_, run_stop_.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cdu_config.hpp"
#include "core/event.hpp"
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "core/stop.hpp"
#include "core/thread_annotations.hpp"
#include "panel/panel_outputs.hpp"
#include "sim/step_hook.hpp"
#include "sim/timer_service.hpp"

namespace torvane {

inline constexpr double FMC_DEBOUNCE_SECONDS = 0.05;
// A frame that is due goes out at the latest this long after the row that made it due,
// however densely rows keep arriving.
inline constexpr double FMC_DEBOUNCE_MAX_WAIT_SECONDS = 0.2;
inline constexpr double BRIGHTNESS_OVERLAY_SECONDS = 2.2;
inline constexpr std::string_view BRIGHTNESS_BLOCK = "\xE2\x96\x88";  // U+2588 full block

// The 24-character bar for a backlight step (clamped to 0..23).
std::string brightness_overlay_line(int step);

// What the relay asks of the simulator state while it takes rows and composes frames.
class ScreenStateSource {
public:
    virtual ~ScreenStateSource() = default;
    // The last blank value of a CDU (0: not blanked). Called under frame_lock_.
    virtual std::int64_t cdu_blank_value(char cdu) const = 0;
    // Offered the value of the active CDU's scratchpad row before it is stored; true when
    // it was a command, which is then not stored.
    virtual bool try_scratchpad_command(std::string_view value) = 0;
};

class ScreenRelay {
public:
    // display may be null (frames are then composed and dropped). runtime: the active CDU
    // whose rows are relayed and the screen's colour; status: where failed frames are told.
    // The configuration, the log, the service, the clock, the stop flag and the state source must outlive the relay;
    // the owner stops the timer service before the relay goes away.
    ScreenRelay(const RuntimeConfig& runtime, StatusLog& status, ScreenOutput* display, TimerService& timers,
                TimerClock& clock, const Event& stop_evt, ScreenStateSource& state);
    ScreenRelay(const ScreenRelay&) = delete;
    ScreenRelay& operator=(const ScreenRelay&) = delete;

    void set_step_hook(StepHook hook) { step_hook_ = std::move(hook); }
    // Raised when the run that owns the link ends: no frame reaches the panel after it.
    void set_run_stop(StopToken stop) { run_stop_ = std::move(stop); }

    // A received "Qs" line: stored, and a frame scheduled when it is the active CDU's.
    void handle_fmc_line(std::string_view line) EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    // Composes and sends one frame if one is due.
    void send_fmc_frame() EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    // Marks a frame due and sends it at once, on the caller's thread.
    void mark_dirty_and_send() EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    // Stores a text row without scheduling a frame.
    void store_text_row(int qs, std::string value) EXCLUDES(cache_lock_);

    void show_brightness_overlay(int step) EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    // The screen shown instead of the simulator's while the simulator is away (14 rows);
    // sent at once. Leaving it shows the simulator's screen with the next frame that is due
    // (the rows that come with the reconnect restart the debounce).
    void show_waiting_screen(std::vector<std::string> rows) EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    void leave_waiting_screen() EXCLUDES(fmc_lock_);
    bool waiting_screen_shown() const EXCLUDES(fmc_lock_);
    void show_about_overlay() EXCLUDES(frame_lock_, fmc_lock_);
    void hide_about_overlay() EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);

    // Stopping: drops the debounce and the bar's timer; no new ones start once the stop
    // flag is up.
    void cancel_timers() EXCLUDES(fmc_lock_);
    // Returns once a frame that is on its way to the panel has gone out.
    void wait_for_frame_in_flight() EXCLUDES(frame_lock_);

    // Observers (any thread).
    std::string fmc_line(int qs) const EXCLUDES(cache_lock_);        // "" when never received or out of range
    std::string fmc_color_line(int qs) const EXCLUDES(cache_lock_);  // likewise
    bool brightness_overlay_on() const EXCLUDES(fmc_lock_);
    bool about_overlay_active() const EXCLUDES(fmc_lock_);

    Mutex& fmc_lock() RETURN_CAPABILITY(fmc_lock_) { return fmc_lock_; }

private:
    void schedule_fmc_frame() EXCLUDES(fmc_lock_);
    void send_fmc_frame_logged(std::string_view context) EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    void debounce_fired(std::uint64_t generation) EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    void brightness_overlay_expired(std::uint64_t generation) EXCLUDES(frame_lock_, fmc_lock_, cache_lock_);
    void start_brightness_timer(double delay_s) REQUIRES(fmc_lock_);
    void step_point(std::string_view point) const {
        if (step_hook_) step_hook_(point);
    }

    ScreenOutput* display_;
    TimerService& timers_;
    TimerClock& clock_;
    const Event& stop_evt_;
    ScreenStateSource& state_;
    const RuntimeConfig& runtime_;
    StatusLog& status_;
    StepHook step_hook_;
    StopToken run_stop_;

    Mutex frame_lock_ ACQUIRED_BEFORE(fmc_lock_, cache_lock_);
    mutable Mutex fmc_lock_;
    bool fmc_dirty_ GUARDED_BY(fmc_lock_) = false;
    TimerService::TimerId fmc_timer_ GUARDED_BY(fmc_lock_) = 0;  // 0: none pending
    std::uint64_t fmc_timer_generation_ GUARDED_BY(fmc_lock_) = 0;
    std::optional<double> debounce_due_since_ GUARDED_BY(fmc_lock_);  // seconds of clock_
    std::optional<int> brightness_overlay_step_ GUARDED_BY(fmc_lock_);
    std::optional<double> brightness_overlay_until_ GUARDED_BY(fmc_lock_);  // seconds of clock_
    TimerService::TimerId brightness_overlay_timer_ GUARDED_BY(fmc_lock_) = 0;
    std::uint64_t brightness_timer_generation_ GUARDED_BY(fmc_lock_) = 0;
    bool about_overlay_active_ GUARDED_BY(fmc_lock_) = false;
    std::optional<std::vector<std::string>> waiting_rows_ GUARDED_BY(fmc_lock_);

    mutable Mutex cache_lock_;
    std::array<std::string, CDU_TEXT_QS_LAST - CDU_TEXT_QS_FIRST + 1> all_fmc_lines_ GUARDED_BY(cache_lock_);
    std::array<std::string, CDU_COLOR_QS_LAST - CDU_COLOR_QS_FIRST + 1> all_fmc_color_lines_
        GUARDED_BY(cache_lock_);
};

}  // namespace torvane
