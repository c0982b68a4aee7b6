// SPDX-License-Identifier: MIT
#include "psx_sim/sim_socket.hpp"

#include "core/errors.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::psx_sim {

namespace {

#ifdef MSG_NOSIGNAL
// MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
#else
constexpr int SEND_FLAGS = 0;
#endif

// A peer that stops reading must not stall every other client for long.
constexpr int SEND_TIMEOUT_SECONDS = 2;

// Builds "what: [Errno N] text" from a saved errno value.
std::string system_text(const char* what, int err) {
    return std::string(what) + ": [Errno " + std::to_string(err) + "] " + std::strerror(err);
}

// Narrows the integer-sized NativeSocket back to a POSIX descriptor.
int fd_of(NativeSocket s) { return static_cast<int>(s); }

}  // namespace

struct SimWaker::Impl {
    int read_fd = -1;
    int write_fd = -1;
};

SimWaker::SimWaker() : impl_(std::make_unique<Impl>()) {
    int fds[2];
    if (::pipe(fds) != 0) throw IoError(system_text("pipe", errno));
    // Both pipe ends are non-blocking, so wake never blocks on a full pipe and draining stops when
    // the pipe is empty; FD_CLOEXEC keeps child processes from inheriting them.
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    impl_->read_fd = fds[0];
    impl_->write_fd = fds[1];
}

SimWaker::~SimWaker() {
    ::close(impl_->read_fd);
    ::close(impl_->write_fd);
}

void SimWaker::wake() {
    const char byte = 1;
    // A full pipe already holds a pending wake-up; nothing is lost by a failed write.
    [[maybe_unused]] auto n = ::write(impl_->write_fd, &byte, 1);
}

SimListener::SimListener(const std::string& host, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // The host must be numeric IPv4 text; a name is refused here before any socket exists.
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw IoError("listen address is no IPv4 address: " + host);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw IoError(system_text("socket", errno));
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        // errno is saved before close, which may overwrite it.
        const int err = errno;
        ::close(fd);
        throw IoError(system_text(("listen on " + host + ":" + std::to_string(port)).c_str(), err));
    }
    // Reads back the bound address so that port 0 reports the port the kernel chose.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    fd_ = fd;
    port_ = ntohs(addr.sin_port);
}

SimListener::~SimListener() { ::close(fd_of(fd_)); }

std::optional<NativeSocket> SimListener::accept_client(const SimWaker& waker) {
    for (;;) {
        pollfd fds[2] = {{fd_of(fd_), POLLIN, 0}, {waker.impl().read_fd, POLLIN, 0}};
        // A timeout of -1 waits without limit; EINTR restarts the wait and other poll errors end
        // it like a wake-up.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // The wake-up is checked first, so it wins when a client and a wake-up are both ready;
        // draining every queued byte keeps the next call from returning at once.
        if (fds[1].revents != 0) {
            char drain[64];
            while (::read(waker.impl().read_fd, drain, sizeof drain) > 0) {
            }
            return std::nullopt;
        }
        if (fds[0].revents != 0) {
            const int client = ::accept(fd_of(fd_), nullptr, nullptr);
            if (client >= 0) {
                ::fcntl(client, F_SETFD, FD_CLOEXEC);
                return client;
            }
            // Interruptions, connections aborted before accept and a spurious readiness retry the
            // wait; any other accept error ends it with nullopt.
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
            return std::nullopt;
        }
    }
}

void configure_client_socket(NativeSocket s) {
    const int one = 1;
    ::setsockopt(fd_of(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#ifdef SO_NOSIGPIPE
    ::setsockopt(fd_of(s), SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    // SO_SNDTIMEO makes a send stuck on a full buffer fail after 2 s; TCP_NODELAY sends each short
    // line without coalescing delay.
    timeval tv{};
    tv.tv_sec = SEND_TIMEOUT_SECONDS;
    ::setsockopt(fd_of(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

long receive_some(NativeSocket s, char* buffer, std::size_t size) {
    for (;;) {
        const auto n = ::recv(fd_of(s), buffer, size, 0);
        // Only EINTR is retried; 0 for a closed peer and -1 for an error go back to the caller.
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool send_all(NativeSocket s, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::send(fd_of(s), bytes.data(), bytes.size(), SEND_FLAGS);
        if (n < 0 && errno == EINTR) continue;
        // Zero, an error or the send timeout returns false; a partial send loops to send the rest.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// SHUT_RDWR makes a receive blocked on another thread return, while the descriptor stays valid
// until close_socket.
void shutdown_socket(NativeSocket s) { ::shutdown(fd_of(s), SHUT_RDWR); }

void close_socket(NativeSocket s) { ::close(fd_of(s)); }

std::string peer_text(NativeSocket s) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // "?" when the socket has no connected peer.
    if (::getpeername(fd_of(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "?";
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace torvane::psx_sim
