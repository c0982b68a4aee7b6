// SPDX-License-Identifier: MIT
#pragma once
// A simulator link built with a seam, so a test can stand in for the link's own threads and
// watch its parts: routing and state handling driven line by line on the test thread (with
// the link not started, the test thread plays the receive thread), a connect, the send
// thread's loop on a thread of the test's, the timers settled on a clock moved by hand, and
// the state the link caches.

#include <string_view>

#include "link_seam.hpp"
#include "sim/psx_sender.hpp"

namespace torvane::testing {

// The seam is built before the link that attaches to it.
struct SeamHolder {
    LinkSeam seam;
};

class SenderProbe : private SeamHolder, public PsxSender {
public:
    SenderProbe(SessionState& session, std::string host, int port, ScreenOutput* display, LightOutput* leds,
                double min_interval_s, TimerClock& clock)
        : PsxSender(session, std::move(host), port, display, leds, min_interval_s, clock, &seam) {}

    // Feeds whole lines as the receive thread would.
    void feed(std::string_view lines) { seam.receive(lines); }
    bool settle_timers(double timeout_s) { return seam.settle_timers(timeout_s); }
    bool connect_once() { return seam.connect(); }
    void close_connection() { seam.close(); }
    void run_send_loop() { seam.run_send_loop(); }
    std::size_t codes_owed() const { return seam.codes_owed(); }
    bool send_raw_psx_line(std::string_view line) { return seam.send_raw_psx_line(line); }
    bool set_atc_key_mode(std::string_view mode) { return seam.set_atc_key_mode(mode); }
    void set_host_lookup(HostLookup lookup) { seam.set_host_lookup(std::move(lookup)); }
    void set_step_hook(const StepHook& hook) { seam.set_step_hook(hook); }

    SimulatorLinkStatus status() const { return seam.status(); }
    bool is_connected() const { return seam.is_connected(); }
    std::string fmc_line(int qs) const { return seam.fmc_line(qs); }
    std::string fmc_color_line(int qs) const { return seam.fmc_color_line(qs); }
    std::int64_t cdu_blank_value(char cdu) const { return seam.cdu_blank_value(cdu); }
    std::optional<std::int64_t> qi248_state() const { return seam.qi248_state(); }
    bool brightness_overlay_on() const { return seam.brightness_overlay_on(); }
};

}  // namespace torvane::testing
