// SPDX-License-Identifier: MIT
// Life cycle of the simulator link: construction, the connection's events (the waiting
// screen and the status), and the stop sequence across the parts.
#include "sim/psx_sender.hpp"

#include "core/status_log.hpp"
#include "link_seam.hpp"
#include "psx_transport.hpp"
#include "sim/waiting_screen.hpp"

namespace torvane {

PsxSender::PsxSender(SessionState& session, std::string host, int port, ScreenOutput* pfp_display,
                     LightOutput* pfp_leds, double min_interval_s, TimerClock& clock, LinkSeam* seam)
    : session_(session),
      clock_(clock),
      timers_("FMC timers", session.status, clock),
      transport_(std::make_unique<PsxTransport>(session, std::move(host), port, min_interval_s,
                                                static_cast<LineTargets&>(*this),
                                                static_cast<ConnectionEvents&>(*this), clock_)),
      relay_(session.runtime_config, session.status, pfp_display, timers_, clock_, transport_->stop_event(), *this),
      state_(session, pfp_leds, relay_, *transport_, timers_) {
    if (seam) seam->attach(*this);
}

PsxSender::~PsxSender() {
    stop();
    // The transport's threads call into the relay and the state: they must have ended
    // before those go away.
    transport_->join();
    timers_.stop();
}

void PsxSender::send_code(int code) { transport_->send_code(code); }

void PsxSender::send_codes(std::span<const int> codes) { transport_->send_codes(codes); }

bool PsxSender::set_simulator_address(std::string_view host, int port) {
    return transport_->set_address(SimulatorAddress{std::string(host), port});
}

void PsxSender::set_connect_retry_delay(double seconds) { transport_->set_connect_retry_delay(seconds); }

void PsxSender::start() {
    {
        MutexLock lk(away_lock_);
        status_.address = transport_->address();
        // At start the panel shows the welcome screen; without a simulator it gives way to
        // the waiting screen after the same wait as after a loss.
        arm_away_timer();
    }
    transport_->start();
}

void PsxSender::arm_away_timer() {
    if (away_timer_ != 0 || transport_->stopping()) return;
    const std::uint64_t generation = ++away_generation_;
    away_timer_ = timers_.schedule("waiting screen", WAITING_SCREEN_AFTER_SECONDS,
                                   [this, generation] { away_timer_fired(generation); });
}

void PsxSender::away_timer_fired(std::uint64_t generation) {
    {
        MutexLock lk(away_lock_);
        if (generation != away_generation_ || connected_) return;
        away_timer_ = 0;
    }
    if (transport_->stopping()) return;
    session_.status.log_debug("[PSX] no connection for " + seconds_text(WAITING_SCREEN_AFTER_SECONDS) +
                              " s: the panel shows the waiting screen");
    relay_.show_waiting_screen(waiting_screen_rows(transport_->address()));
    state_.hold_lights_dark();
}

void PsxSender::connecting(const SimulatorAddress& address) {
    SimulatorLinkStatus status;
    {
        MutexLock lk(away_lock_);
        status = status_;
    }
    // A new address while the waiting screen stands: the screen names the new one.
    if (relay_.waiting_screen_shown()) relay_.show_waiting_screen(waiting_screen_rows(address));
    if (status.state == SimulatorLinkStatus::State::lost && status.address == address) return;
    set_status(SimulatorLinkStatus{SimulatorLinkStatus::State::connecting, address, std::nullopt});
}

void PsxSender::connection_up(const SimulatorAddress& address) {
    {
        MutexLock lk(away_lock_);
        connected_ = true;
        if (away_timer_ != 0) timers_.cancel(away_timer_);
        away_timer_ = 0;
        ++away_generation_;
    }
    set_status(SimulatorLinkStatus{SimulatorLinkStatus::State::connected, address, std::nullopt});
}

void PsxSender::connection_down(const SimulatorAddress& address) {
    bool current = false;
    {
        MutexLock lk(away_lock_);
        connected_ = false;
        arm_away_timer();
        // The end of a connection to an address the link has already left says nothing
        // about the new one.
        current = status_.address == address;
    }
    if (current) set_status(SimulatorLinkStatus{SimulatorLinkStatus::State::lost, address, std::nullopt});
}

void PsxSender::connect_failed(const ConnectFailure& failure) {
    set_status(SimulatorLinkStatus{SimulatorLinkStatus::State::not_answering, failure.address, failure});
}

void PsxSender::first_data() {
    relay_.leave_waiting_screen();
    state_.release_lights();
}

void PsxSender::set_status(SimulatorLinkStatus status) {
    {
        MutexLock lk(away_lock_);
        if (status_ == status) return;
        status_ = status;
    }
    if (status_listener_) status_listener_(status);
}

SimulatorLinkStatus PsxSender::status() const {
    MutexLock lk(away_lock_);
    return status_;
}

void PsxSender::stop() {
    if (stopped_) return;
    stopped_ = true;
    transport_->raise_stop_flag();
    relay_.cancel_timers();
    // A CLR key still held by a clearing pair is released now, while the connection that
    // carried its press is still there.
    state_.release_held_keys();
    // No timer starts once the stop flag is up; a callback already running ends first.
    timers_.stop();
    transport_->finish_stop();
    // A frame already on its way to the panel finishes before stop returns; none starts later.
    relay_.wait_for_frame_in_flight();
}

}  // namespace torvane
