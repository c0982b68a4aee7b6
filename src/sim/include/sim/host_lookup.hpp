// SPDX-License-Identifier: MIT
#pragma once
// Turning the simulator's host name into IPv4 addresses. The system's resolver cannot be
// interrupted: a name whose DNS server does not answer holds it for many seconds. So the
// lookup runs on a thread of its own that nobody waits for; the connecting thread waits for
// its answer only while it is not told to stop, and a stop leaves the lookup to end by itself.
// Threads: any caller; each lookup has its own thread and its own shared answer.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane {

struct Ipv4Endpoint {
    std::array<std::uint8_t, 4> address{};  // in network order: 127.0.0.1 is {127, 0, 0, 1}
    int port = 0;
};

// Resolves host for port; raises IoError when the name does not resolve. May block for as
// long as it likes. Runs on a thread of its own, which may outlive the caller's wait: it
// must hold (by value) everything it uses.
using HostLookup = std::function<std::vector<Ipv4Endpoint>(const std::string& host, int port)>;

// The system's resolver, IPv4 only (one file per socket API). Raises IoError with the
// resolver's error text. A numeric host never reaches the resolver (see numeric_host_endpoint).
std::vector<Ipv4Endpoint> system_host_lookup(const std::string& host, int port);

// A host in plain dotted decimal, read by the program's own rule (core/simulator_address.hpp):
// its endpoint. nullopt for a computer name, which goes to the resolver. Raises IoError for
// any other host that looks numeric ("010.0.0.1", "0x7f.1", "127.1"), which the C library
// would read as some other address, and for a host that is neither.
std::optional<Ipv4Endpoint> numeric_host_endpoint(const std::string& host, int port);

// Runs lookup (the system's when empty) on a thread of its own and waits for its answer,
// asking should_stop at least every poll_ms: nullopt as soon as it says true. Errors of
// the lookup reach the caller.
std::optional<std::vector<Ipv4Endpoint>> lookup_host_until_stopped(const HostLookup& lookup, const std::string& host,
                                                                   int port, const std::function<bool()>& should_stop,
                                                                   int poll_ms);

}  // namespace torvane
