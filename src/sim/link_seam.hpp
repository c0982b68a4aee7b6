// SPDX-License-Identifier: MIT
#pragma once
// LinkSeam: what the owner of a simulator link may do inside it while it stands in for the
// link's own threads, on a link it does not start: hand it received text as the receive
// thread would, connect it once, close the connection, run the send thread's loop on a
// thread of its own, and wait until the link's timers have settled on a clock it moves by
// hand. The link is built with the seam (PsxSender's last argument) and attaches itself.
// Threads: the owner's; run_send_loop on the one thread that plays the send thread,
// receive on the one that plays the receive thread. The seam must not outlive the link.

#include <cstddef>
#include <string_view>

namespace torvane {

class PsxTransport;
class TimerService;

class LinkSeam {
public:
    // Received text, cut into lines and routed as the receive thread does it.
    void receive(std::string_view text);
    // One connect as the link's threads make it (retrying until connected or stopped).
    bool connect();
    // Closes the connection in place, as a failed write would.
    void close();
    // The send thread's loop, until the link stops.
    void run_send_loop();
    // Codes queued or held by the send thread.
    std::size_t codes_owed() const;
    // Waits until no timer of the link is due on its clock and none runs; false when
    // timeout_s ran out first.
    bool settle_timers(double timeout_s);

    // Called by the link built with this seam, once, in its constructor.
    void attach(PsxTransport& transport, TimerService& timers);

private:
    PsxTransport& transport() const;

    PsxTransport* transport_ = nullptr;
    TimerService* timers_ = nullptr;
};

}  // namespace torvane
