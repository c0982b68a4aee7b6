// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "loopback_peer.hpp"

namespace torvane::testing {

namespace {

// All bits set, the marker for no socket held by listener_ or client_.
constexpr std::uintptr_t NONE = ~std::uintptr_t{0};

int fd_of(std::uintptr_t h) { return static_cast<int>(h); }

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

bool readable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    // poll returns 0 on time-out and -1 on error or EINTR, all taken as not readable.
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

LoopbackPeer::LoopbackPeer() : listener_(NONE), client_(NONE) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) fail("socket");
    listener_ = static_cast<std::uintptr_t>(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) fail("bind");
    if (::listen(fd, 4) < 0) fail("listen");
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) fail("getsockname");
    // The port was left at zero for bind, so the system picked it; getsockname reads that choice
    // back.
    port_ = ntohs(a.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
    close_connection();
    if (listener_ != NONE) ::close(fd_of(listener_));
}

bool LoopbackPeer::accept(std::chrono::milliseconds timeout) {
    // accept runs only once the listener is readable, so it does not block; a failing accept
    // throws rather than returning false.
    if (!readable(fd_of(listener_), timeout)) return false;
    const int c = ::accept(fd_of(listener_), nullptr, nullptr);
    if (c < 0) fail("accept");
    // An earlier connection is closed only once the new one is in hand.
    close_connection();
    client_ = static_cast<std::uintptr_t>(c);
    return true;
}

void LoopbackPeer::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes sending to a closed peer fail with an error that throws, not SIGPIPE;
        // the loop covers partial writes.
        const ssize_t n = ::send(fd_of(client_), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("send");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string LoopbackPeer::receive(std::chrono::milliseconds timeout) {
    if (client_ == NONE || !readable(fd_of(client_), timeout)) return {};
    char buf[4096];
    const ssize_t n = ::recv(fd_of(client_), buf, sizeof buf, 0);
    // recv returning 0 (peer closed) or an error gives "" just like a time-out.
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool LoopbackPeer::wait_for_end(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (client_ != NONE) {
        // The remaining time is recomputed each turn, so data that keeps arriving cannot stretch
        // the wait past the original time-out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(fd_of(client_), left)) return false;
        char buf[65536];
        const ssize_t n = ::recv(fd_of(client_), buf, sizeof buf, 0);
        // Zero (orderly close) and errors such as a reset both count as ended; client_ stays open
        // until close_connection.
        if (n <= 0) return true;
    }
    return false;
}

void LoopbackPeer::close_connection() {
    if (client_ == NONE) return;
    ::close(fd_of(client_));
    client_ = NONE;
}

}  // namespace torvane::testing
