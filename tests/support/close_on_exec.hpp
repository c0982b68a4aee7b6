// SPDX-License-Identifier: MIT
#pragma once
// Descriptors that a started program does not inherit, in calls every POSIX system has
// (macOS lacks pipe2, accept4 and SOCK_CLOEXEC): the flag is set right after the call.
// The test processes start no program meanwhile, so the gap between the two never matters.

namespace torvane::testing {

// socket(), accept() and pipe() with FD_CLOEXEC set on the result; -1 (pipe: false) and
// errno as the call left it on failure. nonblocking also sets O_NONBLOCK on both pipe ends.
int socket_close_on_exec(int domain, int type, int protocol);
int accept_close_on_exec(int listener);
bool pipe_close_on_exec(int fds[2], bool nonblocking);

}  // namespace torvane::testing
