// SPDX-License-Identifier: MIT
#pragma once
// What TcpSocket asks of the system's sockets, one file per system (tcp_socket_posix.cpp,
// tcp_socket_win32.cpp); tcp_socket.cpp keeps what every system does the same way. A
// connection is a std::uintptr_t here: a descriptor, or a SOCKET.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/host_lookup.hpp"

namespace torvane::tcp_system {

// Makes the system's sockets usable (Winsock's start-up, once per process); nothing where
// they always are. Any thread. Raises IoError.
void start_sockets();

// The IPv4 addresses the system's resolver has for the name host. Raises ConnectError.
std::vector<Ipv4Endpoint> resolve(const std::string& host, int port);

// A connection to endpoint, set up as TcpSocket promises (TCP_NODELAY, the I/O time-outs,
// dead-peer detection); nullopt when should_stop said so while the connect was pending.
// Raises IoError or ConnectError, their text starting with where.
std::optional<std::uintptr_t> connect_endpoint(const Ipv4Endpoint& endpoint, const std::string& where,
                                               const std::function<bool()>& should_stop);

// Ends both directions of a connection, so that blocked calls return. Never throws.
void shutdown_both(std::uintptr_t connection) noexcept;

// Gives the connection back to the system.
void close(std::uintptr_t connection) noexcept;

}  // namespace torvane::tcp_system
