// SPDX-License-Identifier: MIT
#pragma once
// LinkSeam: what the owner of a simulator link may do inside it while it stands in for the
// link's own threads or watches its parts: hand it received text as the receive thread
// would (on a link it does not start), connect it once, close the connection, run the send
// thread's loop on a thread of its own, wait until the link's timers have settled on a
// clock it moves by hand, set what the link is built with before it starts (the host-name
// lookup, the step hook), and read the state the link caches. The link is built with the
// seam (PsxSender's last argument) and attaches itself to it.
// Threads: receive on the one thread that plays the receive thread, run_send_loop on the
// one that plays the send thread, the setters before start; the observers on any thread.
// The seam must not be used once its link is gone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/host_lookup.hpp"
#include "sim/link_status.hpp"
#include "sim/step_hook.hpp"

namespace torvane {

class PsxSender;

class LinkSeam {
public:
    // Received text, cut into lines and routed as the receive thread does it.
    void receive(std::string_view text);
    // One connect as the link's threads make it (retrying until connected or stopped).
    bool connect();
    // Closes the connection in place.
    void close();
    // The send thread's loop, until the link stops.
    void run_send_loop();
    // Codes queued or held by the send thread.
    std::size_t codes_owed() const;
    // Waits until no timer of the link is due on its clock and none runs; false when
    // timeout_s ran out first.
    bool settle_timers(double timeout_s);
    // A raw line beside the key lines, as the link's own parts write one.
    bool send_raw_psx_line(std::string_view line);
    // As a scratchpad command would set it.
    bool set_atc_key_mode(std::string_view mode);

    // Set before start.
    void set_host_lookup(HostLookup lookup);
    void set_step_hook(const StepHook& hook);

    // Observers of the cached state (any thread).
    SimulatorLinkStatus status() const;
    bool is_connected() const;
    std::string fmc_line(int qs) const;        // "" for a row never received or out of range
    std::string fmc_color_line(int qs) const;  // likewise
    std::int64_t cdu_blank_value(char cdu) const;
    std::optional<std::int64_t> qi248_state() const;
    bool brightness_overlay_on() const;

    // Called by the link built with this seam, once, in its constructor.
    void attach(PsxSender& link) { link_ = &link; }

private:
    PsxSender& link() const;

    PsxSender* link_ = nullptr;
};

}  // namespace torvane
