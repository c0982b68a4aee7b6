// SPDX-License-Identifier: MIT
#pragma once
// The far end of one TCP connection on 127.0.0.1, driven step by step from the test thread:
// listen, accept, send, receive with a time-out, close. Small enough to exist once per
// socket API (loopback_peer_posix.cpp, loopback_peer_win32.cpp), so the transport is tested
// against a real TCP server on every system, Winsock included.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane::testing {

class LoopbackPeer {
public:
    // Listens on an ephemeral port of 127.0.0.1. Throws std::runtime_error on failure.
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int port() const { return port_; }

    // Accepts one pending connection; false when none came within the time-out.
    bool accept(std::chrono::milliseconds timeout);
    // Sends every byte to the accepted connection.
    void send(std::string_view bytes);
    // What arrived within the time-out (at least one byte), "" when nothing did or the
    // connection ended.
    std::string receive(std::chrono::milliseconds timeout);
    // True when the connection was ended from the other side within the time-out (data that
    // arrives meanwhile is read and dropped).
    bool wait_for_end(std::chrono::milliseconds timeout);
    void close_connection();

private:
    std::uintptr_t listener_;
    std::uintptr_t client_;
    int port_ = 0;
};

}  // namespace torvane::testing
