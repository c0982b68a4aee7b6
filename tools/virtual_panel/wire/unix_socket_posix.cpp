// SPDX-License-Identifier: MIT
#include "wire/unix_socket.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace torvane::vpanel {

namespace {
bool fill_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path and its terminating NUL must fit in sun_path. On failure errno is set, so
    // connect_unix can return -1 with errno set, as promised.
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A loopback TCP socket with Nagle off: every request waits for its answer, so a delayed
// second segment would cost a delayed acknowledgement (40 ms) per report.
int loopback_socket(std::uint16_t port, sockaddr_in& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}
}  // namespace

std::string default_socket_path() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("TORVANE_VIRTUAL_PANEL"); env && *env) return env;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = dir && *dir ? dir : "/tmp";
    return base + "/torvane-virtual-panel.sock";
}

std::string control_socket_path(const std::string& panel_socket) { return panel_socket + ".ctl"; }

int connect_unix(const std::string& path) {
    if (const auto port = loopback_port(path)) {
        sockaddr_in in;
        int fd = loopback_socket(*port, in);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
            // close may change errno, so the connect error is saved and restored for the caller.
            int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        return fd;
    }
    sockaddr_un addr;
    if (!fill_address(path, addr)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int listen_unix(const std::string& path, std::string& error) {
    if (const auto port = loopback_port(path)) {
        sockaddr_in in;
        int fd = loopback_socket(*port, in);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            return -1;
        }
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 || ::listen(fd, 16) != 0) {
            error = "cannot listen at " + path + ": " + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        return fd;
    }
    sockaddr_un addr;
    if (!fill_address(path, addr)) {
        error = "socket path too long: " + path;
        return -1;
    }
    struct stat st;
    // lstat does not follow links, so a symlink or regular file at the path is reported rather
    // than removed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return -1;
        }
        // If a connection succeeds, another panel is live. A refused connection means the file is
        // stale and is unlinked, so that bind does not fail with EADDRINUSE.
        int probe = connect_unix(path);
        if (probe >= 0) {
            ::close(probe);
            error = "another virtual panel is already listening at " + path;
            return -1;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        error = "cannot listen at " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // MSG_NOSIGNAL turns writing to a closed peer into an error return instead of SIGPIPE. The
        // loop resumes after partial sends and interrupts.
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool receive_all(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        // A return of 0 means the peer closed. The result is then false, and part of the buffer
        // may already be filled.
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool wait_readable(int fd, int wake_fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    for (;;) {
        // Waits without a timeout. A negative wake_fd is left out of the poll set.
        int r = ::poll(fds, wake_fd >= 0 ? 2 : 1, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        // A wake wins even when fd is readable at the same time. Hang-up or error on fd also sets
        // revents, so true can precede a failing read.
        if (wake_fd >= 0 && fds[1].revents) return false;
        return fds[0].revents != 0;
    }
}

void close_fd(int fd) {
    if (fd >= 0) ::close(fd);
}

void shutdown_fd(int fd) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

WakePipe::WakePipe() {
    int fds[2];
    // If pipe2 fails, both ends stay -1; close_fd skips them, and wait_readable leaves out a
    // negative wake descriptor.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        read_fd = fds[0];
        write_fd = fds[1];
    }
}

WakePipe::~WakePipe() {
    close_fd(read_fd);
    close_fd(write_fd);
}

void WakePipe::wake() {
    char c = 1;
    // wait_readable does not read the byte back, so the read end stays readable, and later waits
    // on it return false at once.
    [[maybe_unused]] ssize_t k = ::write(write_fd, &c, 1);
}

}  // namespace torvane::vpanel
