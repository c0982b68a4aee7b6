#pragma once
// PsxSender: the simulator link of one bridge run. Keeps one TCP connection to the PSX
// server, sends the panel's key codes as key lines of the active CDU, routes the received
// variable lines to the screen relay and the simulator-state handlers, and shows the
// active CDU's screen, lights and overlays on the panel.
//
// Threads: the receive thread (_rx_drain and every routing target), the send thread
// (_tx_loop), the bridge loop (send_code(s), show_brightness_overlay, start/stop), the window
// thread (set_active_cdu, about overlay), the timer thread of timers_ (debounce, brightness
// bar) and the scratchpad-clearing threads of tasks_.
// Locks and what they guard:
//   connect_lock_  : held by the one thread that is connecting; taken before sock_lock_.
//   sock_lock_     : sock_ (the reference only; never held while connecting or doing I/O).
//   frame_lock_    : one frame composed and sent at a time; taken before fmc_lock_ and
//                    cache_lock_, never while another of this object's locks is held.
//   fmc_lock_      : fmc_dirty_, fmc_timer_, debounce_*, brightness_overlay_*, about_overlay_active_.
//                    Never held while a frame is composed or sent, nor while calling out.
//   cache_lock_    : all_fmc_lines_, all_fmc_color_lines_, cdu_blank_state_, cdu_lights_state_,
//                    qi248_state_. A leaf lock, never held while calling out.
//   cdu_state_lock_: makes the choice of the active CDU and a new Qi248 word one step each:
//                    the word and the active CDU are read and applied to RUNTIME_CONFIG
//                    without the other path in between. Taken before cache_lock_ and
//                    RUNTIME_CONFIG's lock; never held while a frame is sent.
// Receive-thread only: rx_buffer_, decoder_, rx_connection_id_, rx_overflow_logged_.
// Send-thread only: last_send_, has_sent_, tx_count_.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/cdu_config.hpp"
#include "core/cdu_link.hpp"
#include "core/event.hpp"
#include "panel/panel_outputs.hpp"
#include "sim/code_queue.hpp"
#include "sim/line_buffer.hpp"
#include "sim/oneshot_timer.hpp"
#include "sim/task_group.hpp"
#include "sim/timer_service.hpp"
#include "sim/tcp_socket.hpp"
#include "sim/utf8_decoder.hpp"

namespace torvane {

// Screen variables of the three CDUs.
inline constexpr int FMC_TEXT_QS_FIRST = 62;
inline constexpr int FMC_TEXT_QS_LAST = 103;
inline constexpr int FMC_COLOR_QS_FIRST = 500;  // CDU_COLOR_QS_RANGE
inline constexpr int FMC_COLOR_QS_LAST = 541;
inline constexpr int PSX_FMC_CONFIG_QI = 248;
inline constexpr std::int64_t QI248_NEXTGEN_FMC_BIT = 0x2000;

inline constexpr double FMC_DEBOUNCE_SECONDS = 0.05;
// A frame that is due goes out at the latest this long after the row that made it due,
// however densely rows keep arriving.
inline constexpr double FMC_DEBOUNCE_MAX_WAIT_SECONDS = 0.2;
inline constexpr double BRIGHTNESS_OVERLAY_SECONDS = 2.2;
inline constexpr std::string_view BRIGHTNESS_BLOCK = "\xE2\x96\x88";  // U+2588 full block
inline constexpr double CDU_COMMAND_CLEAR_HOLD_SECONDS = 1.0;
inline constexpr int PSX_RECEIVE_CHUNK = 4096;

// The 24-character bar for a backlight step (clamped to 0..23).
std::string brightness_overlay_line(int step);

using SocketPtr = std::shared_ptr<TcpSocket>;

// Connects to host:port, retrying every retry_delay seconds after a failure, until
// connected (the socket) or stop_evt is set (nullptr). name tags the log lines.
SocketPtr connect_with_retry(const std::string& host, int port, std::string_view name, Event& stop_evt,
                             double retry_delay = 5.0);

class PsxSender : public CduLink {
public:
    // clock: the time base of the debounce and the brightness bar (tests move one by hand);
    // it must outlive the link.
    PsxSender(std::string host, int port, ScreenOutput* pfp_display, LightOutput* pfp_leds,
              double min_interval_s = 0.03, TimerClock& clock = steady_timer_clock());
    ~PsxSender() override;
    PsxSender(const PsxSender&) = delete;
    PsxSender& operator=(const PsxSender&) = delete;

    void start();
    void stop();

    void send_code(int code);
    void send_codes(std::span<const int> codes);
    bool send_raw_psx_line(std::string_view line);

    void show_brightness_overlay(int step);
    bool set_active_cdu(std::string_view cdu) override;
    void show_about_overlay() override;
    void hide_about_overlay() override;
    bool set_atc_key_mode(std::string_view mode);

    // Seconds between failed connection attempts (5.0); set before start.
    void set_connect_retry_delay(double seconds) { retry_delay_ = seconds; }

    // Test seam: called with the name of a point on the paths that switch the CDU, on the
    // thread that passes it ("qi248 apply": the word and the active CDU have been read and
    // are about to be applied; "screen row store": a screen row is about to be stored).
    // Set before the link is used; the program sets none.
    using StepHook = std::function<void(std::string_view point)>;
    void set_step_hook(StepHook hook) { step_hook_ = std::move(hook); }

    // Observers of the cached state (any thread).
    bool is_connected() const;
    std::string fmc_line(int qs) const;        // "" for a row never received or out of range
    std::string fmc_color_line(int qs) const;  // likewise
    std::int64_t cdu_blank_value(char cdu) const;
    std::optional<std::int64_t> qi248_state() const;
    bool brightness_overlay_on() const;
    bool about_overlay_active() const;

protected:
    // Waits until no timer of the link is due on its clock and none runs (tests that move
    // the clock by hand); false when timeout_s ran out first.
    bool _settle_timers(double timeout_s) { return timers_.settle(timeout_s); }
    // Transport.
    bool _connect();
    void _close();
    void _close_if_current(const SocketPtr& sock);
    SocketPtr _current_socket() const;
    void _rx_drain();
    void _tx_loop();
    void _handle_psx_text(std::string_view text);
    void _route_line(const std::string& line);
    void _start_new_rx_connection(std::uint64_t id);

    // Screen relay.
    void _handle_fmc_line(std::string_view line);
    void _schedule_fmc_frame();
    void _mark_dirty_and_send();
    void _send_fmc_frame();
    void _send_fmc_frame_logged(std::string_view context);
    void _debounce_fired(std::uint64_t generation);
    void _brightness_overlay_expired(std::uint64_t generation);
    static std::string _brightness_overlay_line(int step) { return brightness_overlay_line(step); }
    const CduConfig& _active_config() const;
    std::string_view _active_qh_name() const { return _active_config().key_qh; }
    int _active_lights_qi() const { return _active_config().lights_qi; }
    std::array<int, 14> _active_qs_lines() const;
    std::array<int, 14> _active_color_qs_lines() const;

    // Simulator state and scratchpad commands.
    void _handle_cdu_lights(std::string_view line);
    void _handle_cdu_blank(std::string_view line, int qi_num);
    void _handle_qi248(std::string_view line);
    void _apply_qi248_state(std::int64_t state);
    bool _try_scratchpad_command(std::string_view value);
    void clear_scratchpad_command(const std::string& source_qh_name);
    void clear_scratchpad_command_async(const std::string& source_qh_name);
    void _step_point(std::string_view point) const {
        if (step_hook_) step_hook_(point);
    }

private:
    // Transport.
    std::string host_;
    int port_;
    ScreenOutput* pfp_display_;
    LightOutput* pfp_leds_;
    double min_interval_;
    double retry_delay_ = 5.0;
    CodeQueue q_;
    Event stop_evt_;
    std::mutex connect_lock_;
    mutable std::mutex sock_lock_;
    SocketPtr sock_;
    std::thread rx_thread_;
    std::thread tx_thread_;
    Event rx_done_;
    Event tx_done_;
    bool started_ = false;  // start/stop/destructor: the owner's thread only
    bool stopped_ = false;

    std::chrono::steady_clock::time_point last_send_{};
    bool has_sent_ = false;
    std::uint64_t tx_count_ = 0;

    LineBuffer rx_buffer_;
    Utf8Decoder decoder_;
    std::uint64_t rx_connection_id_ = 0;
    bool rx_overflow_logged_ = false;

    // Screen relay.
    mutable std::mutex frame_lock_;
    mutable std::mutex fmc_lock_;
    bool fmc_dirty_ = false;
    std::shared_ptr<OneshotTimer> fmc_timer_;
    std::uint64_t fmc_timer_generation_ = 0;
    std::optional<double> debounce_due_since_;  // seconds of clock_
    std::optional<int> brightness_overlay_step_;
    std::optional<double> brightness_overlay_until_;  // seconds of clock_
    std::shared_ptr<OneshotTimer> brightness_overlay_timer_;
    std::uint64_t brightness_timer_generation_ = 0;
    bool about_overlay_active_ = false;

    std::mutex cdu_state_lock_;
    mutable std::mutex cache_lock_;
    std::array<std::string, FMC_TEXT_QS_LAST - FMC_TEXT_QS_FIRST + 1> all_fmc_lines_;
    std::array<std::string, FMC_COLOR_QS_LAST - FMC_COLOR_QS_FIRST + 1> all_fmc_color_lines_;
    std::map<char, std::int64_t> cdu_blank_state_{{'L', 0}, {'C', 0}, {'R', 0}};
    std::map<int, std::int64_t> cdu_lights_state_;
    std::optional<std::int64_t> qi248_state_;

    StepHook step_hook_;

    // The one thread of the screen relay's timers, on clock_; stopped by stop().
    TimerClock& clock_;
    TimerService timers_;
    // Clearing threads; waited for before the object goes away.
    TaskGroup tasks_;
};

}  // namespace torvane
