// SPDX-License-Identifier: MIT
#include "link_seam.hpp"

#include <stdexcept>

#include "psx_transport.hpp"
#include "sim/timer_service.hpp"

namespace torvane {

void LinkSeam::attach(PsxTransport& transport, TimerService& timers) {
    transport_ = &transport;
    timers_ = &timers;
}

PsxTransport& LinkSeam::transport() const {
    if (!transport_) throw std::logic_error("LinkSeam: no link was built with this seam");
    return *transport_;
}

void LinkSeam::receive(std::string_view text) { transport().handle_psx_text(text); }

bool LinkSeam::connect() { return transport().connect(); }

void LinkSeam::close() { transport().close(); }

void LinkSeam::run_send_loop() { transport().tx_loop(); }

std::size_t LinkSeam::codes_owed() const { return transport().codes_owed(); }

bool LinkSeam::settle_timers(double timeout_s) {
    if (!timers_) throw std::logic_error("LinkSeam: no link was built with this seam");
    return timers_->settle(timeout_s);
}

}  // namespace torvane
