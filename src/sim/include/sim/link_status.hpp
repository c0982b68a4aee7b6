// SPDX-License-Identifier: MIT
#pragma once
// What the simulator link reports about its connection, as plain values: the address it
// connects to, why a connect failed, and the state a status display shows. Pure; any thread.

#include <optional>
#include <string>

#include "core/bridge_status.hpp"
#include "sim/connect_failure.hpp"

namespace torvane {

struct SimulatorAddress {
    std::string host;
    int port = 0;
    bool operator==(const SimulatorAddress&) const = default;
    // "host:port"
    std::string text() const { return host + ":" + std::to_string(port); }
};

// A connect that failed: where to, why, and how long until the next attempt.
struct ConnectFailure {
    SimulatorAddress address;
    ConnectFailureKind kind = ConnectFailureKind::other;
    std::string error;  // the error as the debug log writes it ("IOError: ...")
    double retry_seconds = 0.0;
    bool operator==(const ConnectFailure&) const = default;
};

// The one normal log line of a failed connect: "[PSX] cannot reach the simulator at
// 127.0.0.1:10747: connection refused; trying again every 5 s". A failure of no known kind
// carries the system's error instead of plain words.
std::string connect_failure_line(const ConnectFailure& failure);

// 5 -> "5", 0.25 -> "0.25": seconds as a reader writes them.
std::string seconds_text(double seconds);

struct SimulatorLinkStatus {
    enum class State {
        connecting,     // the first attempt of an episode is under way
        connected,
        not_answering,  // a connect failed (failure says why); attempts go on
        lost,           // a connection ended; a new one is being made
    };
    State state = State::connecting;
    SimulatorAddress address;
    std::optional<ConnectFailure> failure;  // with not_answering
    bool operator==(const SimulatorLinkStatus&) const = default;
};

// The state as the window shows it: the address as "host:port" and, when not answering, the
// reason in the log line's words ("connection refused", or the system's error for a failure
// of no known kind).
LinkStatus window_link_status(const SimulatorLinkStatus& status);

}  // namespace torvane
