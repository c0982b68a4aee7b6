// SPDX-License-Identifier: MIT
#include <sys/socket.h>

#include "instance/peer_user.hpp"

namespace torvane {

// SO_PEERCRED fills a ucred for the connected peer; a failed call or a reply of the wrong size
// gives nullopt, so the peer counts as a stranger.
std::optional<uid_t> peer_user(int socket_fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace torvane
