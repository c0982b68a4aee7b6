// SPDX-License-Identifier: MIT
#pragma once
// PsxSender: the simulator link of one bridge run, a facade over its three parts:
//   PsxTransport (inside the library): the connection, the send and receive threads, pacing,
//                and the receive path that cuts and routes lines;
//   ScreenRelay  (screen_relay.hpp): the row caches, the debounced frames, the overlays;
//   SimState     (sim_state.hpp): lights, blanking, Qi248, the active CDU, the scratchpad
//                commands and their clearing pairs.
// The facade routes the received lines to the relay and the state, answers the relay's
// questions about the state, owns the one timer thread the parts share, and runs the
// stop sequence across them.
//
// Threads: the receive thread and the send thread of the transport, the bridge loop
// (send_code(s), show_brightness_overlay, start/stop), the window thread (set_active_cdu,
// about overlay) and the timer thread of timers_ (debounce, brightness bar, clearing pairs).
// Locks: the facade has none of its own; each part documents its locks at the top of its
// header. Across parts: the relay's frame lock is taken before the state's state lock
// (the blank value is read while a frame is composed); the state's locks are never held
// while the relay or the transport is called; no part holds a lock while a routing target
// runs or while another part sends; fmc_lock is never held while sending. The timer
// service's lock is a leaf below every part's lock.
// away_lock_ guards the connection's state for the waiting screen and the status (a leaf,
// held only to read or change them and to schedule or cancel the waiting timer).
// Owner's thread only: stopped_. Set before start, read-only afterwards: status_listener_.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/cdu_config.hpp"
#include "core/psx_sender_port.hpp"
#include "core/thread_annotations.hpp"
#include "panel/panel_outputs.hpp"
#include "core/clock.hpp"
#include "core/stop.hpp"
#include "sim/screen_relay.hpp"
#include "sim/sim_state.hpp"
#include "sim/link_status.hpp"
#include "sim/step_hook.hpp"
#include "sim/timer_service.hpp"
#include "sim/transport_events.hpp"

namespace torvane {

class PsxTransport;
class LinkSeam;

// The least time between two key lines to the simulator, in seconds: a burst of keys
// leaves paced, so the simulator takes each one.
inline constexpr double MIN_SEND_INTERVAL = 0.02;

class PsxSender : public PsxSenderPort, private LineTargets, private ScreenStateSource, private ConnectionEvents {
public:
    // session: the runtime configuration the link reads and changes (the active CDU, the
    // colours, the ATC key mode), the panel its client name announces and the settings
    // file it saves the ATC key mode to. clock: the time base of the debounce, the
    // brightness bar, the scratchpad-clearing hold, the pacing of key lines and every wait
    // before connecting again (tests move one by hand). Both must outlive the link.
    // min_interval_s: the pacing of key lines (MIN_SEND_INTERVAL in the program). seam:
    // an owner that drives the inside of a link it does not start (link_seam.hpp, inside the
    // library), or none.
    PsxSender(SessionState& session, std::string host, int port, ScreenOutput* pfp_display, LightOutput* pfp_leds,
              double min_interval_s, TimerClock& clock, LinkSeam* seam = nullptr);
    ~PsxSender() override;
    PsxSender(const PsxSender&) = delete;
    PsxSender& operator=(const PsxSender&) = delete;

    void start();
    void stop();

    void send_code(int code);
    void send_codes(std::span<const int> codes);

    void show_brightness_overlay(int step) { relay_.show_brightness_overlay(step); }
    bool set_active_cdu(std::string_view cdu) override { return state_.set_active_cdu(cdu); }
    void show_about_overlay() override { relay_.show_about_overlay(); }
    void hide_about_overlay() override { relay_.hide_about_overlay(); }
    // Connects to this address from now on (see PsxTransport::set_address); any thread.
    bool set_simulator_address(std::string_view host, int port);

    // A listener told of every change of the connection as a status display shows it
    // (called on the link's threads, with none of its locks held; set before start).
    void set_status_listener(std::function<void(const SimulatorLinkStatus&)> listener) {
        status_listener_ = std::move(listener);
    }

    // Seconds between failed connection attempts (5.0); set before start.
    void set_connect_retry_delay(double seconds);

    // The stop of the run that owns the link; set before start.
    void set_run_stop(const StopToken& stop) {
        relay_.set_run_stop(stop);
        state_.set_run_stop(stop);
    }

private:
    // The seam a link may be built with reaches its parts.
    friend class LinkSeam;

    // The connection as a status display shows it.
    SimulatorLinkStatus status() const EXCLUDES(away_lock_);

    // LineTargets: where the receive path delivers its lines.
    void route_cdu_lights(std::string_view line) override { state_.handle_cdu_lights(line); }
    void route_cdu_blank(std::string_view line, int qi_num) override { state_.handle_cdu_blank(line, qi_num); }
    void route_qi248(std::string_view line) override { state_.handle_qi248(line); }
    void route_fmc_line(std::string_view line) override { relay_.handle_fmc_line(line); }
    // ScreenStateSource: what the relay asks of the state.
    bool try_scratchpad_command(std::string_view value) override { return state_.try_scratchpad_command(value); }
    std::int64_t cdu_blank_value(char cdu) const override { return state_.cdu_blank_value(cdu); }

    // ConnectionEvents: the waiting screen and the status.
    void connecting(const SimulatorAddress& address) override EXCLUDES(away_lock_);
    void connection_up(const SimulatorAddress& address) override EXCLUDES(away_lock_);
    void connection_down(const SimulatorAddress& address) override EXCLUDES(away_lock_);
    void connect_failed(const ConnectFailure& failure) override EXCLUDES(away_lock_);
    void first_data() override;
    // Starts the wait after which the panel shows the waiting screen, unless one runs.
    void arm_away_timer() REQUIRES(away_lock_);
    void away_timer_fired(std::uint64_t generation) EXCLUDES(away_lock_);
    void set_status(SimulatorLinkStatus status) EXCLUDES(away_lock_);

    // The one thread of the link's timers, on clock_; stopped by stop(). Declared first so
    // that it is built before the parts that schedule on it.
    SessionState& session_;
    TimerClock& clock_;
    TimerService timers_;
    std::unique_ptr<PsxTransport> transport_;
    ScreenRelay relay_;
    SimState state_;
    bool stopped_ = false;
    std::function<void(const SimulatorLinkStatus&)> status_listener_;

    // Whether a connection is up, the pending wait for the waiting screen (0: none; the
    // generation makes a late timer harmless) and the status. A leaf lock.
    mutable Mutex away_lock_;
    bool connected_ GUARDED_BY(away_lock_) = false;
    TimerService::TimerId away_timer_ GUARDED_BY(away_lock_) = 0;
    std::uint64_t away_generation_ GUARDED_BY(away_lock_) = 0;
    SimulatorLinkStatus status_ GUARDED_BY(away_lock_);
};

}  // namespace torvane
