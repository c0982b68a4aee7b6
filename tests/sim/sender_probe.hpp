// SPDX-License-Identifier: MIT
#pragma once
// A simulator link built with a seam, so a test can stand in for the link's own threads:
// routing and state handling driven line by line on the test thread (with the link not
// started, the test thread plays the receive thread), a connect, the send thread's loop on
// a thread of the test's, and the timers settled on a clock moved by hand.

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
                double min_interval_s = 0.03, TimerClock& clock = steady_timer_clock())
        : PsxSender(session, std::move(host), port, display, leds, min_interval_s, clock, &seam) {}

    // Feeds whole lines as the receive thread would.
    void feed(std::string_view lines) { seam.receive(lines); }
    bool settle_timers(double timeout_s) { return seam.settle_timers(timeout_s); }
    bool connect_once() { return seam.connect(); }
    void close_connection() { seam.close(); }
    void run_send_loop() { seam.run_send_loop(); }
    std::size_t codes_owed() const { return seam.codes_owed(); }
};

}  // namespace torvane::testing
