// SPDX-License-Identifier: MIT
#pragma once
// What the connection half of the simulator link (its transport, inside the library) tells
// the link that owns it: the connection's events and the received lines it knows.

#include <string_view>

#include "sim/connect_failure.hpp"
#include "sim/link_status.hpp"

namespace torvane {

// What the transport tells its link about the connection. Called on the thread that saw it
// (the receive or send thread, or the caller of set_address); connecting and
// connect_failed come from the connecting thread, which holds connect_lock_ (so they must
// never connect or wait for a connection), the others with none of the transport's locks
// held. Not called once the transport stops.
class ConnectionEvents {
public:
    virtual ~ConnectionEvents() = default;
    // A connect attempt of a new episode begins (at start, after a loss, for a new address).
    virtual void connecting(const SimulatorAddress& address) = 0;
    virtual void connection_up(const SimulatorAddress& address) = 0;
    // The connection to address ended (lost, closed by the far end, or left for a new
    // address; then it may come after the new address's first events).
    virtual void connection_down(const SimulatorAddress& address) = 0;
    // A connect failed, the first time in an episode and whenever the reason changes.
    virtual void connect_failed(const ConnectFailure& failure) = 0;
    // The first bytes arrived on a new connection (receive thread, before they are routed).
    virtual void first_data() = 0;
};

// Where the receive path delivers the lines it knows; called on the receive thread, one
// line at a time, in the order of arrival.
class LineTargets {
public:
    virtual ~LineTargets() = default;
    virtual void route_cdu_lights(std::string_view line) = 0;
    virtual void route_cdu_blank(std::string_view line, int qi_num) = 0;
    virtual void route_qi248(std::string_view line) = 0;
    virtual void route_fmc_line(std::string_view line) = 0;
};

}  // namespace torvane
