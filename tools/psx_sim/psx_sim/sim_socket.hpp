// SPDX-License-Identifier: MIT
#pragma once
// The emulator's sockets: a listening IPv4 socket whose wait can be interrupted, and the
// few calls a connected client socket needs. One implementation file per platform.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::psx_sim {

using NativeSocket = std::intptr_t;

// Interrupts SimListener::accept_client from another thread. Thread-safe.
class SimWaker {
public:
    SimWaker();  // throws IoError
    ~SimWaker();
    SimWaker(const SimWaker&) = delete;
    SimWaker& operator=(const SimWaker&) = delete;
    void wake();
    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// A listening socket; used by one thread at a time.
class SimListener {
public:
    // Binds host:port (port 0 picks a free one) and listens. Throws IoError with the
    // system's text when that fails.
    SimListener(const std::string& host, std::uint16_t port);
    ~SimListener();
    SimListener(const SimListener&) = delete;
    SimListener& operator=(const SimListener&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for a client (returns its socket, owned by the caller) or a wake-up (nullopt).
    std::optional<NativeSocket> accept_client(const SimWaker& waker);

private:
    NativeSocket fd_;
    std::uint16_t port_ = 0;
};

// Client socket calls. receive_some returns the byte count, 0 when the peer closed, -1 on error.
void configure_client_socket(NativeSocket s);
long receive_some(NativeSocket s, char* buffer, std::size_t size);
bool send_all(NativeSocket s, std::string_view bytes);
// Makes a blocked receive or send on the socket return at once; the descriptor stays open.
void shutdown_socket(NativeSocket s);
void close_socket(NativeSocket s);
std::string peer_text(NativeSocket s);

}  // namespace torvane::psx_sim
