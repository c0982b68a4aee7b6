// SPDX-License-Identifier: MIT
#pragma once
// Who is at the other end of a connected Unix-domain socket, as the kernel tells it (one
// file per system: SO_PEERCRED on Linux, getpeereid on macOS). The instance channel talks
// only to programs of the same user, whatever the socket file's mode has let through.

#include <sys/types.h>

#include <optional>

namespace torvane {

// The effective user id of the peer of `socket_fd`; nullopt when the system cannot tell.
std::optional<uid_t> peer_user(int socket_fd);

}  // namespace torvane
