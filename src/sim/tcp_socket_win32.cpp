// SPDX-License-Identifier: MIT
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include <cstring>
#include <exception>

#include "core/errors.hpp"
#include "sim/connect_failure.hpp"
#include "sim/tcp_socket.hpp"
#include "tcp_socket_system.hpp"

#if defined(_MSC_VER)
#pragma comment(lib, "ws2_32.lib")
#endif

namespace torvane {

namespace {

std::string wsa_text(int err) {
    char* text = nullptr;
    const DWORD len = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = (len > 0 && text != nullptr) ? std::string(text, len) : std::string("unknown error");
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message + " (WSA error " + std::to_string(err) + ")";
}

[[noreturn]] void raise_wsa(const std::string& what, int err) { throw IoError(what + ": " + wsa_text(err)); }

// A connect or name lookup that failed: the error says which kind.
[[noreturn]] void raise_connect_wsa(const std::string& what, ErrorSource source, int err) {
    throw ConnectError(what + ": " + wsa_text(err), connect_failure_kind(source, err));
}

constexpr ConnectErrorRow CONNECT_ERRORS[] = {
    {ErrorSource::socket, WSAECONNREFUSED, ConnectFailureKind::refused},
    {ErrorSource::socket, WSAENETUNREACH, ConnectFailureKind::no_route},
    {ErrorSource::socket, WSAEHOSTUNREACH, ConnectFailureKind::no_route},
    {ErrorSource::socket, WSAENETDOWN, ConnectFailureKind::no_route},
    {ErrorSource::socket, WSAEHOSTDOWN, ConnectFailureKind::no_route},
    {ErrorSource::socket, WSAETIMEDOUT, ConnectFailureKind::timed_out},
    {ErrorSource::resolver, WSAHOST_NOT_FOUND, ConnectFailureKind::name_not_found},
    {ErrorSource::resolver, WSATRY_AGAIN, ConnectFailureKind::name_not_found},
    {ErrorSource::resolver, WSANO_RECOVERY, ConnectFailureKind::name_not_found},
    {ErrorSource::resolver, WSANO_DATA, ConnectFailureKind::name_not_found},
};

// Winsock is started once for the whole process and left running until it ends.
void ensure_winsock() {
    static const int started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0) raise_wsa("Winsock start-up failed", started);
}

class SocketGuard {
public:
    explicit SocketGuard(SOCKET s) : s_(s) {}
    ~SocketGuard() {
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
    }
    SOCKET release() {
        const SOCKET s = s_;
        s_ = INVALID_SOCKET;
        return s;
    }
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

void set_blocking(SOCKET s, bool blocking, const std::string& where) {
    u_long mode = blocking ? 0 : 1;
    if (::ioctlsocket(s, FIONBIO, &mode) != 0) raise_wsa(where, ::WSAGetLastError());
}

// Keep-alive with short times, so a dead peer ends the connection within seconds. Windows
// sends 10 probes where TCP_KEEPCNT is missing (before Windows 10 1703): about 13 s then.
// TCP_KEEPCNT and TCP_MAXRT (the bound on retransmissions of unacknowledged sends) are
// best effort, as older systems refuse them.
void set_dead_peer_detection(SOCKET s, const std::string& where) {
    tcp_keepalive values{};
    values.onoff = 1;
    values.keepalivetime = static_cast<ULONG>(TcpSocket::KEEPALIVE_IDLE_SECONDS * 1000);
    values.keepaliveinterval = static_cast<ULONG>(TcpSocket::KEEPALIVE_INTERVAL_SECONDS * 1000);
    DWORD returned = 0;
    if (::WSAIoctl(s, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) != 0)
        raise_wsa(where + " (SIO_KEEPALIVE_VALS)", ::WSAGetLastError());
#if defined(TCP_KEEPCNT)
    const DWORD count = TcpSocket::KEEPALIVE_COUNT;
    ::setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&count), sizeof count);
#endif
#if defined(TCP_MAXRT)
    const DWORD max_rt_seconds = TcpSocket::USER_TIMEOUT_MS / 1000;
    ::setsockopt(s, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&max_rt_seconds), sizeof max_rt_seconds);
#endif
}

// No SO_RCVTIMEO/SO_SNDTIMEO: after one of those expires Winsock leaves the socket in an
// undefined state, and the receive thread times out every quiet second. The time-outs are
// waits in select() before each recv and send instead.
void set_connection_options(SOCKET s, const std::string& where) {
    const BOOL one = TRUE;
    if (::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one) != 0)
        raise_wsa(where + " (TCP_NODELAY)", ::WSAGetLastError());
    set_dead_peer_detection(s, where);
}

enum class Ready { yes, timed_out };

// Waits up to the I/O time-out until s can be read (or written); a socket in error or shut
// down counts as ready, so the following recv or send reports it.
Ready wait_until_ready(SOCKET s, bool for_write, const char* what) {
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(s, &wanted);
    FD_SET(s, &failed);
    const long usec = static_cast<long>(TcpSocket::IO_TIMEOUT_SECONDS * 1e6);
    timeval tv{usec / 1000000, usec % 1000000};
    const int ready = for_write ? ::select(0, nullptr, &wanted, &failed, &tv) : ::select(0, &wanted, nullptr, &failed, &tv);
    if (ready == SOCKET_ERROR) raise_wsa(std::string(what) + " (select)", ::WSAGetLastError());
    return ready == 0 ? Ready::timed_out : Ready::yes;
}

SOCKET connect_address(const sockaddr_in& address, const std::string& where, const std::function<bool()>& should_stop) {
    SocketGuard s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (s.get() == INVALID_SOCKET) raise_wsa(where + " (socket)", ::WSAGetLastError());
    // Non-blocking so that a connect nobody answers can still be abandoned by a stop.
    set_blocking(s.get(), false, where);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int err = ::WSAGetLastError();
        if (err != WSAEWOULDBLOCK) raise_connect_wsa(where, ErrorSource::socket, err);
        for (;;) {
            if (should_stop && should_stop()) return INVALID_SOCKET;
            fd_set writable;
            fd_set failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s.get(), &writable);
            FD_SET(s.get(), &failed);
            timeval tv{0, TcpSocket::CONNECT_POLL_MS * 1000};
            const int ready = ::select(0, nullptr, &writable, &failed, &tv);
            if (ready == SOCKET_ERROR) raise_wsa(where + " (select)", ::WSAGetLastError());
            if (ready == 0) continue;
            int so_error = 0;
            int len = sizeof so_error;
            if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len) != 0)
                raise_wsa(where, ::WSAGetLastError());
            if (so_error != 0) raise_connect_wsa(where, ErrorSource::socket, so_error);
            if (FD_ISSET(s.get(), &failed)) raise_connect_wsa(where, ErrorSource::socket, WSAECONNREFUSED);
            break;
        }
    }
    // Left non-blocking: every recv and send follows a select() that bounds its wait, and a
    // send larger than the free buffer space then takes what fits instead of blocking.
    set_connection_options(s.get(), where);
    return s.release();
}

}  // namespace

std::span<const ConnectErrorRow> system_connect_error_table() { return CONNECT_ERRORS; }

namespace tcp_system {

void start_sockets() { ensure_winsock(); }

std::vector<Ipv4Endpoint> resolve(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) raise_connect_wsa("name lookup of " + host + " failed", ErrorSource::resolver, rc);
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    std::vector<Ipv4Endpoint> endpoints;
    for (addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in address{};
        std::memcpy(&address, a->ai_addr, sizeof address);
        Ipv4Endpoint endpoint;
        std::memcpy(endpoint.address.data(), &address.sin_addr, endpoint.address.size());
        endpoint.port = ntohs(address.sin_port);
        endpoints.push_back(endpoint);
    }
    return endpoints;
}

std::optional<std::uintptr_t> connect_endpoint(const Ipv4Endpoint& endpoint, const std::string& where,
                                               const std::function<bool()>& should_stop) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(endpoint.port));
    std::memcpy(&address.sin_addr, endpoint.address.data(), endpoint.address.size());
    const SOCKET s = connect_address(address, where, should_stop);
    if (s == INVALID_SOCKET) return std::nullopt;
    return static_cast<std::uintptr_t>(s);
}

void shutdown_both(std::uintptr_t connection) noexcept { ::shutdown(static_cast<SOCKET>(connection), SD_BOTH); }

void close(std::uintptr_t connection) noexcept { ::closesocket(static_cast<SOCKET>(connection)); }

}  // namespace tcp_system

std::optional<std::size_t> TcpSocket::receive(char* buffer, std::size_t capacity) {
    const SOCKET s = static_cast<SOCKET>(handle_);
    if (wait_until_ready(s, false, "receive failed") == Ready::timed_out) {
        if (shut_down_.load()) return std::size_t{0};
        return std::nullopt;
    }
    const int wanted = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity);
    const int n = ::recv(s, buffer, wanted, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    const int err = ::WSAGetLastError();
    if (err == WSAEWOULDBLOCK) return shut_down_.load() ? std::optional<std::size_t>(0) : std::nullopt;
    if (shut_down_.load() && (err == WSAESHUTDOWN || err == WSAECONNABORTED || err == WSAENOTSOCK))
        return std::size_t{0};
    raise_wsa("receive failed", err);
}

void TcpSocket::send_all(std::string_view bytes) {
    const SOCKET s = static_cast<SOCKET>(handle_);
    std::lock_guard lk(write_lock_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (wait_until_ready(s, true, "send failed") == Ready::timed_out) {
            // Part of a line may be on the wire: end the connection before the lock is
            // released, so that no other line can follow the fragment.
            if (done > 0) shutdown();
            throw IoError("send timed out after 1.0 s: " + wsa_text(WSAETIMEDOUT));
        }
        const std::size_t rest = bytes.size() - done;
        const int chunk = rest > 0x7fffffff ? 0x7fffffff : static_cast<int>(rest);
        const int n = ::send(s, bytes.data() + done, chunk, 0);
        if (n == SOCKET_ERROR) {
            const int err = ::WSAGetLastError();
            if (err == WSAEWOULDBLOCK) continue;
            raise_wsa("send failed", err);
        }
        done += static_cast<std::size_t>(n);
    }
}

bool TcpSocket::has_room_now() const noexcept {
    const SOCKET s = static_cast<SOCKET>(handle_);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval tv{0, 0};
    return ::select(0, nullptr, &writable, &failed, &tv) != 0;
}

}  // namespace torvane
