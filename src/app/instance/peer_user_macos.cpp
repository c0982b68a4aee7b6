// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "instance/peer_user.hpp"

namespace torvane {

std::optional<uid_t> peer_user(int socket_fd) {
    uid_t uid = 0;
    gid_t gid = 0;
    // getpeereid reports the peer's effective user and group; only the user is returned, and a
    // failure gives nullopt.
    if (::getpeereid(socket_fd, &uid, &gid) != 0) return std::nullopt;
    return uid;
}

}  // namespace torvane
