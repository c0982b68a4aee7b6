// SPDX-License-Identifier: MIT
#pragma once
// A listener on an ephemeral port of 127.0.0.1 whose connections keep a fixed receive
// buffer: the window its peer sees grows only as the test reads, so a test can hold a write
// of the link part-way.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace torvane::testing {

class FixedBufferListener {
public:
    // Throws std::runtime_error when it cannot listen.
    explicit FixedBufferListener(int receive_buffer) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) throw std::runtime_error("fixed-buffer listener: no socket");
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd_);
            throw std::runtime_error("fixed-buffer listener: cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
    }
    ~FixedBufferListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    FixedBufferListener(const FixedBufferListener&) = delete;
    FixedBufferListener& operator=(const FixedBufferListener&) = delete;

    int port() const { return port_; }
    // Takes the one connection and stops listening: its descriptor, for the caller to close,
    // or -1 when the accept failed.
    int accept_one() {
        const int peer = ::accept(fd_, nullptr, nullptr);
        ::close(fd_);
        fd_ = -1;
        return peer;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace torvane::testing
