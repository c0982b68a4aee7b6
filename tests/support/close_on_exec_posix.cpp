// SPDX-License-Identifier: MIT
#include "close_on_exec.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace torvane::testing {

namespace {

// Sets FD_CLOEXEC first, then adds O_NONBLOCK only when asked, keeping the other status flags read
// with F_GETFL; false at the first failing fcntl, with errno as it left it.
bool add_flags(int fd, bool nonblocking) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return false;
    if (!nonblocking) return true;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A negative result passes through untouched, so errno stays the creating call's; on a flag
// failure the new descriptor is closed, and errno is saved before close can change it.
int kept_or_closed(int fd) {
    if (fd < 0 || add_flags(fd, false)) return fd;
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
}

}  // namespace

int socket_close_on_exec(int domain, int type, int protocol) {
    return kept_or_closed(::socket(domain, type, protocol));
}

int accept_close_on_exec(int listener) { return kept_or_closed(::accept(listener, nullptr, nullptr)); }

bool pipe_close_on_exec(int fds[2], bool nonblocking) {
    if (::pipe(fds) != 0) return false;
    // If either end fails, both ends are closed, so the caller never gets a half-prepared pair.
    if (add_flags(fds[0], nonblocking) && add_flags(fds[1], nonblocking)) return true;
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    errno = err;
    return false;
}

}  // namespace torvane::testing
