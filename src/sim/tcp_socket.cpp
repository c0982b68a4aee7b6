// SPDX-License-Identifier: MIT
// The connection's life as every system lives it: the addresses tried in turn, the id, the
// shutdown and the close. The system's calls are behind tcp_socket_system.hpp.
#include <atomic>
#include <exception>

#include "core/errors.hpp"
#include "sim/connect_failure.hpp"
#include "sim/tcp_socket.hpp"
#include "tcp_socket_system.hpp"

namespace torvane {

namespace {

std::atomic<std::uint64_t> next_connection_id{1};

}  // namespace

std::vector<Ipv4Endpoint> system_host_lookup(const std::string& host, int port) {
    // Read by the program's rule, never by the C library's looser one (octal, hexadecimal,
    // fewer than four parts); only names reach the resolver.
    if (const auto numeric = numeric_host_endpoint(host, port)) return {*numeric};
    tcp_system::start_sockets();
    return tcp_system::resolve(host, port);
}

std::shared_ptr<TcpSocket> TcpSocket::connect(const std::string& host, int port,
                                              const std::function<bool()>& should_stop, const HostLookup& lookup) {
    tcp_system::start_sockets();
    const std::string where = "connect to " + host + ":" + std::to_string(port) + " failed";
    if (port < 0 || port > 65535) throw IoError(where + ": port out of range");
    const auto endpoints = lookup_host_until_stopped(lookup, host, port, should_stop, CONNECT_POLL_MS);
    if (!endpoints) return nullptr;
    // Kept whole (a ConnectError says why), not sliced to an IoError.
    std::exception_ptr last_error;
    for (const Ipv4Endpoint& endpoint : *endpoints) {
        try {
            const auto connection = tcp_system::connect_endpoint(endpoint, where, should_stop);
            if (!connection) return nullptr;
            return std::shared_ptr<TcpSocket>(new TcpSocket(*connection));
        } catch (const IoError&) {
            last_error = std::current_exception();
        }
    }
    if (last_error) std::rethrow_exception(last_error);
    throw ConnectError(where + ": no IPv4 address", ConnectFailureKind::name_not_found);
}

TcpSocket::TcpSocket(std::uintptr_t handle) : handle_(handle), id_(next_connection_id.fetch_add(1)) {}

TcpSocket::~TcpSocket() { tcp_system::close(handle_); }

void TcpSocket::shutdown() noexcept {
    if (shut_down_.exchange(true)) return;
    tcp_system::shutdown_both(handle_);
}

}  // namespace torvane
