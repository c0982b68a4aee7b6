// SPDX-License-Identifier: MIT
#include "sim/link_status.hpp"

#include <sstream>

namespace torvane {

// Default stream formatting: 2.0 prints as "2" and 0.5 as "0.5".
std::string seconds_text(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

namespace {

// Only the other kind carries the raw error text, as "failed (<error>)"; every listed kind uses
// its fixed words.
std::string failure_reason(const ConnectFailure& failure) {
    return failure.kind == ConnectFailureKind::other ? "failed (" + failure.error + ")"
                                                     : std::string(connect_failure_words(failure.kind));
}

LinkState window_link_state(SimulatorLinkStatus::State state) {
    switch (state) {
        case SimulatorLinkStatus::State::connecting: return LinkState::Connecting;
        case SimulatorLinkStatus::State::connected: return LinkState::Connected;
        case SimulatorLinkStatus::State::not_answering: return LinkState::NotAnswering;
        case SimulatorLinkStatus::State::lost: return LinkState::Lost;
    }
    // Reached only by a value outside the four listed states, which then reads as Idle.
    return LinkState::Idle;
}

}  // namespace

LinkStatus window_link_status(const SimulatorLinkStatus& status) {
    LinkStatus out{window_link_state(status.state), status.address.text(), {}};
    // A reason is set only while not answering with a recorded failure; every other state leaves
    // it empty.
    if (status.state == SimulatorLinkStatus::State::not_answering && status.failure) out.reason = failure_reason(*status.failure);
    return out;
}

// For example, a retry_seconds of 2 ends the line with "trying again every 2 s".
std::string connect_failure_line(const ConnectFailure& failure) {
    const std::string why = failure_reason(failure);
    return "[PSX] cannot reach the simulator at " + failure.address.text() + ": " + why + "; trying again every " +
           seconds_text(failure.retry_seconds) + " s";
}

}  // namespace torvane
