// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "core/errors.hpp"
#include "sim/connect_failure.hpp"
#include "sim/tcp_socket.hpp"
#include "tcp_socket_system.hpp"

namespace torvane {

namespace {

#if defined(MSG_NOSIGNAL)
constexpr int SEND_FLAGS = MSG_NOSIGNAL;  // a peer that went away must not raise SIGPIPE
#else
constexpr int SEND_FLAGS = 0;  // macOS: SO_NOSIGPIPE is set on the socket instead
#endif

// Gives the system's message followed by the raw number in parentheses, so a log keeps both.
std::string errno_text(int err) { return std::string(std::strerror(err)) + " (errno " + std::to_string(err) + ")"; }

[[noreturn]] void raise_errno(const std::string& what, int err) { throw IoError(what + ": " + errno_text(err)); }

// A connect that the far side or the network turned down: the error says which kind.
[[noreturn]] void raise_connect_errno(const std::string& what, int err) {
    throw ConnectError(what + ": " + errno_text(err), connect_failure_kind(ErrorSource::socket, err));
}

// Sorts socket and resolver codes into kinds of connect failure; codes that some systems lack are
// listed only where defined. Handed out by system_connect_error_table.
constexpr ConnectErrorRow CONNECT_ERRORS[] = {
    {ErrorSource::socket, ECONNREFUSED, ConnectFailureKind::refused},
    {ErrorSource::socket, ENETUNREACH, ConnectFailureKind::no_route},
    {ErrorSource::socket, EHOSTUNREACH, ConnectFailureKind::no_route},
    {ErrorSource::socket, ENETDOWN, ConnectFailureKind::no_route},
#if defined(EHOSTDOWN)
    {ErrorSource::socket, EHOSTDOWN, ConnectFailureKind::no_route},
#endif
    {ErrorSource::socket, ETIMEDOUT, ConnectFailureKind::timed_out},
    {ErrorSource::resolver, EAI_NONAME, ConnectFailureKind::name_not_found},
    {ErrorSource::resolver, EAI_AGAIN, ConnectFailureKind::name_not_found},
    {ErrorSource::resolver, EAI_FAIL, ConnectFailureKind::name_not_found},
#if defined(EAI_NODATA)
    {ErrorSource::resolver, EAI_NODATA, ConnectFailureKind::name_not_found},
#endif
#if defined(EAI_ADDRFAMILY)
    {ErrorSource::resolver, EAI_ADDRFAMILY, ConnectFailureKind::name_not_found},
#endif
};

// Owns a descriptor, with -1 meaning none. Every throw out of connect_address after the socket
// exists goes through this destructor, so a failed connect leaves no descriptor open.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) ::close(fd_);
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

void set_blocking(int fd, bool blocking, const std::string& where) {
    // The flags are read first so that only O_NONBLOCK changes and the other flags are kept.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) raise_errno(where, errno);
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (::fcntl(fd, F_SETFL, wanted) < 0) raise_errno(where, errno);
}

void set_option(int fd, int level, int name, int value, const std::string& where) {
    if (::setsockopt(fd, level, name, &value, sizeof value) < 0) raise_errno(where, errno);
}

// Keep-alive with short times, so a dead peer ends the connection within seconds rather
// than the system's default two hours (or many minutes of retransmissions).
void set_dead_peer_detection(int fd, const std::string& where) {
    set_option(fd, SOL_SOCKET, SO_KEEPALIVE, 1, where + " (SO_KEEPALIVE)");
#if defined(TCP_KEEPIDLE)
    // The idle time before the first probe; some systems name this setting TCP_KEEPALIVE instead.
    set_option(fd, IPPROTO_TCP, TCP_KEEPIDLE, TcpSocket::KEEPALIVE_IDLE_SECONDS, where + " (TCP_KEEPIDLE)");
#elif defined(TCP_KEEPALIVE)
    set_option(fd, IPPROTO_TCP, TCP_KEEPALIVE, TcpSocket::KEEPALIVE_IDLE_SECONDS, where + " (TCP_KEEPALIVE)");
#endif
    set_option(fd, IPPROTO_TCP, TCP_KEEPINTVL, TcpSocket::KEEPALIVE_INTERVAL_SECONDS, where + " (TCP_KEEPINTVL)");
    set_option(fd, IPPROTO_TCP, TCP_KEEPCNT, TcpSocket::KEEPALIVE_COUNT, where + " (TCP_KEEPCNT)");
#if defined(TCP_USER_TIMEOUT)
    // Bounds how long sent data may stay unacknowledged, which keep-alive alone does not cover
    // while data is outstanding.
    set_option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, TcpSocket::USER_TIMEOUT_MS, where + " (TCP_USER_TIMEOUT)");
#endif
}

void set_connection_options(int fd, const std::string& where) {
    const int one = 1;
    // Each line goes out at once rather than waiting to be joined with later small writes.
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0) raise_errno(where + " (TCP_NODELAY)", errno);
#if defined(SO_NOSIGPIPE)
    if (::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one) < 0) raise_errno(where + " (SO_NOSIGPIPE)", errno);
#endif
    timeval tv{};
    // Only whole seconds of IO_TIMEOUT_SECONDS are used, since tv_usec stays 0. When these
    // time-outs expire, a blocked recv or send fails with EAGAIN, which receive and send_all turn
    // into nullopt or an IoError.
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(TcpSocket::IO_TIMEOUT_SECONDS);
    tv.tv_usec = 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0) raise_errno(where + " (SO_RCVTIMEO)", errno);
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) < 0) raise_errno(where + " (SO_SNDTIMEO)", errno);
    set_dead_peer_detection(fd, where);
}

// Connects one resolved address; nullopt-like -1 when should_stop said so.
int connect_address(const sockaddr_in& address, const std::string& where, const std::function<bool()>& should_stop) {
    // The guard closes the socket on every failure below; only the return at the end releases it
    // to the caller.
    FdGuard fd(::socket(AF_INET, SOCK_STREAM, 0));
    if (fd.get() < 0) raise_errno(where + " (socket)", errno);
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    // Non-blocking so that a connect nobody answers can still be abandoned by a stop.
    set_blocking(fd.get(), false, where);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        // A non-blocking connect normally returns EINPROGRESS, and after EINTR the connect also
        // goes on, so both are waited out. Any other errno, such as a refusal, fails at once.
        if (errno != EINPROGRESS && errno != EINTR) raise_connect_errno(where, errno);
        for (;;) {
            // Checked before each poll, so a stop is seen within about CONNECT_POLL_MS.
            if (should_stop && should_stop()) return -1;
            pollfd p{fd.get(), POLLOUT, 0};
            const int ready = ::poll(&p, 1, TcpSocket::CONNECT_POLL_MS);
            if (ready < 0) {
                if (errno == EINTR) continue;
                raise_errno(where + " (poll)", errno);
            }
            // One poll period ran out with no answer; the loop asks should_stop again.
            if (ready == 0) continue;
            int err = 0;
            socklen_t len = sizeof err;
            // Writable means the connect ended either way; SO_ERROR is 0 on success, else the
            // reason it failed.
            if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) < 0) raise_errno(where, errno);
            if (err != 0) raise_connect_errno(where, err);
            break;
        }
    }
    // Back to blocking, so recv and send wait, bounded by the time-outs that
    // set_connection_options sets next.
    set_blocking(fd.get(), true, where);
    set_connection_options(fd.get(), where);
    return fd.release();
}

}  // namespace

std::span<const ConnectErrorRow> system_connect_error_table() { return CONNECT_ERRORS; }

namespace tcp_system {

// POSIX sockets need no start-up, so there is nothing to do.
void start_sockets() {}

std::vector<Ipv4Endpoint> resolve(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // getaddrinfo reports its own codes, not errno. Only EAI_SYSTEM puts the real cause in errno,
    // so only then is that text added.
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        std::string text = ::gai_strerror(rc);
        if (rc == EAI_SYSTEM) text += " " + errno_text(errno);
        throw ConnectError("name lookup of " + host + " failed: " + text + " (gai error " + std::to_string(rc) + ")",
                           connect_failure_kind(ErrorSource::resolver, rc));
    }
    // The list is freed on every way out of this function, including a throw from push_back.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    std::vector<Ipv4Endpoint> endpoints;
    for (addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
        // Entries that are not IPv4, or too short for sockaddr_in, are skipped. A name with none
        // gives an empty vector, and TcpSocket::connect then throws its "no IPv4 address"
        // ConnectError.
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in address{};
        std::memcpy(&address, a->ai_addr, sizeof address);
        Ipv4Endpoint endpoint;
        std::memcpy(endpoint.address.data(), &address.sin_addr, endpoint.address.size());
        // The address bytes are copied as they are, in network order; only the port is converted
        // to host order.
        endpoint.port = ntohs(address.sin_port);
        endpoints.push_back(endpoint);
    }
    return endpoints;
}

std::optional<std::uintptr_t> connect_endpoint(const Ipv4Endpoint& endpoint, const std::string& where,
                                               const std::function<bool()>& should_stop) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(endpoint.port));
    std::memcpy(&address.sin_addr, endpoint.address.data(), endpoint.address.size());
    const int fd = connect_address(address, where, should_stop);
    // connect_address gives -1 only when should_stop asked to give up; failures throw instead.
    if (fd < 0) return std::nullopt;
    return static_cast<std::uintptr_t>(fd);
}

// A recv blocked on another thread returns once both directions are shut.
void shutdown_both(std::uintptr_t connection) noexcept { ::shutdown(static_cast<int>(connection), SHUT_RDWR); }

void close(std::uintptr_t connection) noexcept { ::close(static_cast<int>(connection)); }

}  // namespace tcp_system

std::optional<std::size_t> TcpSocket::receive(char* buffer, std::size_t capacity) {
    const int fd = static_cast<int>(handle_);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, capacity, 0);
        // 0 is the peer's orderly end and is passed on as 0; nullopt means only that nothing came
        // within the time-out.
        if (n >= 0) return static_cast<std::size_t>(n);
        const int err = errno;
        if (err == EINTR) continue;
        // On this socket EAGAIN here means SO_RCVTIMEO expired.
        if (err == EAGAIN || err == EWOULDBLOCK) {
            // After shutdown() some systems report a time-out rather than the end.
            if (shut_down_.load()) return std::size_t{0};
            return std::nullopt;
        }
        raise_errno("receive failed", err);
    }
}

void TcpSocket::send_all(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    // Whole lines from several threads go out one after another and never interleave.
    std::lock_guard lk(write_lock_);
    // A connection shut by a failed send stays shut for every writer waiting behind it.
    if (shut_down_.load()) throw IoError("send failed: the connection is closed");
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data. For example, with 100 bytes, if it takes 60 the
        // next call sends the last 40 from offset 60.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, SEND_FLAGS);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            // Part of the line may be on the wire. Shut the connection while the write lock
            // is still held, so no other line can follow the fragment.
            shutdown();
            // EAGAIN here means SO_SNDTIMEO expired with the peer not taking data.
            if (err == EAGAIN || err == EWOULDBLOCK) throw IoError("send timed out after 1.0 s: " + errno_text(err));
            raise_errno("send failed", err);
        }
        done += static_cast<std::size_t>(n);
    }
}

bool TcpSocket::has_room_now() const noexcept {
    pollfd p{static_cast<int>(handle_), POLLOUT, 0};
    // Returns at once without waiting. An error or hang-up on the socket also counts as room, so
    // the next send reports it.
    return ::poll(&p, 1, 0) != 0;
}

}  // namespace torvane
