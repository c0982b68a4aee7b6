// SPDX-License-Identifier: MIT
#include "link_seam.hpp"

#include <stdexcept>

#include "psx_transport.hpp"
#include "sim/psx_sender.hpp"

namespace torvane {

// Every seam operation goes through here. A seam used before a link attached itself throws
// std::logic_error instead of following a null pointer.
PsxSender& LinkSeam::link() const {
    if (!link_) throw std::logic_error("LinkSeam: no link was built with this seam");
    return *link_;
}

// The text skips the socket read and the decoder and goes straight to the transport's line
// splitting and routing, as though the receive thread had read and decoded it.
void LinkSeam::receive(std::string_view text) { link().transport_->handle_psx_text(text); }

bool LinkSeam::connect() { return link().transport_->connect(); }

void LinkSeam::close() { link().transport_->close(); }

void LinkSeam::run_send_loop() { link().transport_->tx_loop(); }

std::size_t LinkSeam::codes_owed() const { return link().transport_->codes_owed(); }

// Left to the link's timers; false means timeout_s ran out before they settled.
bool LinkSeam::settle_timers(double timeout_s) { return link().timers_.settle(timeout_s); }

bool LinkSeam::send_raw_psx_line(std::string_view line) { return link().transport_->send_raw_psx_line(line); }

bool LinkSeam::set_atc_key_mode(std::string_view mode) { return link().state_.set_atc_key_mode(mode); }

void LinkSeam::set_host_lookup(HostLookup lookup) { link().transport_->set_host_lookup(std::move(lookup)); }

// The relay and the state both get the same hook, so steps taken in either part reach it.
void LinkSeam::set_step_hook(const StepHook& hook) {
    link().relay_.set_step_hook(hook);
    link().state_.set_step_hook(hook);
}

SimulatorLinkStatus LinkSeam::status() const { return link().status(); }

bool LinkSeam::is_connected() const { return link().transport_->is_connected(); }

std::string LinkSeam::fmc_line(int qs) const { return link().relay_.fmc_line(qs); }

std::string LinkSeam::fmc_color_line(int qs) const { return link().relay_.fmc_color_line(qs); }

std::int64_t LinkSeam::cdu_blank_value(char cdu) const { return link().state_.cdu_blank_value(cdu); }

std::optional<std::int64_t> LinkSeam::qi248_state() const { return link().state_.qi248_state(); }

bool LinkSeam::brightness_overlay_on() const { return link().relay_.brightness_overlay_on(); }

}  // namespace torvane
