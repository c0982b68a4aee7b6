// SPDX-License-Identifier: MIT
// Life cycle of the simulator link: construction, the stop sequence across the parts, and
// the active-CDU lookups.
#include "sim/psx_sender.hpp"

#include "core/runtime_config.hpp"

namespace torvane {

PsxSender::PsxSender(std::string host, int port, ScreenOutput* pfp_display, LightOutput* pfp_leds,
                     double min_interval_s, TimerClock& clock)
    : clock_(clock),
      timers_("FMC timers", clock),
      transport_(std::move(host), port, min_interval_s, *this, clock_),
      relay_(pfp_display, timers_, clock_, transport_.stop_event(), *this),
      state_(pfp_leds, relay_, transport_, timers_) {}

PsxSender::~PsxSender() {
    stop();
    // The transport's threads call into the relay and the state: they must have ended
    // before those go away.
    transport_.join();
    timers_.stop();
}

void PsxSender::stop() {
    if (stopped_) return;
    stopped_ = true;
    transport_.raise_stop_flag();
    relay_.cancel_timers();
    // A CLR key still held by a clearing pair is released now, while the connection that
    // carried its press is still there.
    state_.release_held_keys();
    // No timer starts once the stop flag is up; a callback already running ends first.
    timers_.stop();
    transport_.finish_stop();
    // A frame already on its way to the panel finishes before stop returns; none starts later.
    relay_.wait_for_frame_in_flight();
}

std::array<int, 14> PsxSender::_active_qs_lines() const {
    std::array<int, 14> rows{};
    const int first = RUNTIME_CONFIG.get_active_cdu_config().first_screen_qs;
    for (int i = 0; i < 14; ++i) rows[static_cast<std::size_t>(i)] = first + i;
    return rows;
}

std::array<int, 14> PsxSender::_active_color_qs_lines() const {
    std::array<int, 14> rows{};
    const int first = RUNTIME_CONFIG.get_active_cdu_config().color_qs_start;
    for (int i = 0; i < 14; ++i) rows[static_cast<std::size_t>(i)] = first + i;
    return rows;
}

}  // namespace torvane
