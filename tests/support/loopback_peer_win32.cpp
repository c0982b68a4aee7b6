// SPDX-License-Identifier: MIT
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <string>

#include "loopback_peer.hpp"

namespace torvane::testing {

namespace {

// INVALID_SOCKET serves as the no-socket marker, so NONE compares directly with what socket and
// accept return.
constexpr std::uintptr_t NONE = static_cast<std::uintptr_t>(INVALID_SOCKET);

SOCKET sock_of(std::uintptr_t h) { return static_cast<SOCKET>(h); }

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": WSA error " + std::to_string(::WSAGetLastError()));
}

bool readable(SOCKET s, std::chrono::milliseconds timeout) {
    fd_set r;
    FD_ZERO(&r);
    FD_SET(s, &r);
    const long ms = static_cast<long>(timeout.count());
    // The time-out splits into seconds and microseconds, e.g. 1500 ms gives {1, 500000}; Winsock
    // ignores select's first argument.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    // select returns 0 on time-out and SOCKET_ERROR on failure, both taken as not readable.
    return ::select(0, &r, nullptr, nullptr, &tv) > 0;
}

}  // namespace

LoopbackPeer::LoopbackPeer() : listener_(NONE), client_(NONE) {
    WSADATA data{};
    // Each peer starts Winsock and its destructor calls WSACleanup; Winsock counts these calls, so
    // several peers can exist at once.
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) fail("WSAStartup");
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) fail("socket");
    listener_ = static_cast<std::uintptr_t>(s);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail("bind");
    if (::listen(s, 4) != 0) fail("listen");
    int len = sizeof a;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) fail("getsockname");
    port_ = ntohs(a.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
    close_connection();
    // Both sockets are closed before WSACleanup, while Winsock is still started.
    if (listener_ != NONE) ::closesocket(sock_of(listener_));
    ::WSACleanup();
}

bool LoopbackPeer::accept(std::chrono::milliseconds timeout) {
    if (!readable(sock_of(listener_), timeout)) return false;
    const SOCKET c = ::accept(sock_of(listener_), nullptr, nullptr);
    if (c == INVALID_SOCKET) fail("accept");
    close_connection();
    client_ = static_cast<std::uintptr_t>(c);
    return true;
}

void LoopbackPeer::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Winsock's send takes an int length and raises no signal on a closed peer, so no flag is
        // passed; partial writes loop, and errors throw with WSAGetLastError.
        const int n = ::send(sock_of(client_), bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n == SOCKET_ERROR) fail("send");
        done += static_cast<std::size_t>(n);
    }
}

std::string LoopbackPeer::receive(std::chrono::milliseconds timeout) {
    if (client_ == NONE || !readable(sock_of(client_), timeout)) return {};
    char buf[4096];
    const int n = ::recv(sock_of(client_), buf, sizeof buf, 0);
    // Zero (peer closed) or SOCKET_ERROR gives "" just like a time-out.
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool LoopbackPeer::wait_for_end(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (client_ != NONE) {
        // The remaining time is recomputed each turn, so incoming data cannot stretch the total
        // wait past the time-out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(sock_of(client_), left)) return false;
        static char buf[65536];
        const int n = ::recv(sock_of(client_), buf, sizeof buf, 0);
        // Zero (orderly close) and SOCKET_ERROR both count as ended; the socket stays open until
        // close_connection.
        if (n <= 0) return true;
    }
    // Reached only when no connection was held from the start.
    return false;
}

void LoopbackPeer::close_connection() {
    if (client_ == NONE) return;
    ::closesocket(sock_of(client_));
    client_ = NONE;
}

}  // namespace torvane::testing
