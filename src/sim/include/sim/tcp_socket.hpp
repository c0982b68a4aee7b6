// SPDX-License-Identifier: MIT
#pragma once
// One IPv4 TCP client connection. Shared through shared_ptr by the receive thread, the send
// thread and raw-line writers: shutdown() makes a blocked receive or write return at once,
// and the descriptor is closed only in the destructor, when the last holder lets go, so no
// thread can ever touch a descriptor number the system has already handed out again.
// Threads: any. write_lock_ serialises whole writes; the descriptor never changes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sim/host_lookup.hpp"

namespace torvane {

class TcpSocket {
public:
    // Receive and send time-out of every connection.
    static constexpr double IO_TIMEOUT_SECONDS = 1.0;
    // How often a pending connect looks at should_stop.
    static constexpr int CONNECT_POLL_MS = 100;
    // A peer that vanished without closing (its computer lost power, a cable was pulled) is
    // noticed by TCP keep-alive: first probe after KEEPALIVE_IDLE_SECONDS of silence, then
    // one every KEEPALIVE_INTERVAL_SECONDS, given up after KEEPALIVE_COUNT unanswered ones.
    // While sent bytes wait for an acknowledgement, USER_TIMEOUT_MS bounds the wait instead
    // (where the system has such an option). Either way a receive or send then fails within
    // about 8 s plus one receive time-out.
    static constexpr int KEEPALIVE_IDLE_SECONDS = 3;
    static constexpr int KEEPALIVE_INTERVAL_SECONDS = 1;
    static constexpr int KEEPALIVE_COUNT = 5;
    static constexpr int USER_TIMEOUT_MS = 8000;

    // Resolves host (IPv4) through lookup (the system's resolver when empty) and connects to
    // it with TCP_NODELAY and the 1 s time-outs. Neither the lookup nor the connect has a
    // time-out of its own; should_stop is asked at least every 100 ms while either is
    // pending, and when it says true the attempt is given up and nullptr is returned (a
    // lookup still running is left to end on its own thread). Raises IoError (its text
    // carries the system's error number).
    static std::shared_ptr<TcpSocket> connect(const std::string& host, int port,
                                              const std::function<bool()>& should_stop,
                                              const HostLookup& lookup = {});

    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Up to capacity bytes; nullopt when nothing arrived within the time-out, 0 when the
    // peer closed (or the connection was shut down). Raises IoError.
    std::optional<std::size_t> receive(char* buffer, std::size_t capacity);

    // Writes every byte or raises IoError. Two whole writes never interleave. A failed
    // write shuts the connection before the next writer can start, so a line that went out
    // in part is never followed by another; a shut connection refuses every write.
    void send_all(std::string_view bytes);

    // As send_all, but only when the bytes can go without waiting: true once written; false,
    // with nothing written, while another write is in progress or the connection has no room
    // for them (a peer that stopped reading). Raises IoError as send_all does.
    bool try_send_all(std::string_view bytes) {
        {
            std::unique_lock lk(write_lock_, std::try_to_lock);
            if (!lk.owns_lock() || !has_room_now()) return false;
        }
        send_all(bytes);
        return true;
    }

    // Ends both directions so that blocked calls return; idempotent, never throws.
    void shutdown() noexcept;

    // Unique per connection within this process.
    std::uint64_t id() const { return id_; }

private:
    explicit TcpSocket(std::uintptr_t handle);
    // A write of a short line would not wait now; also true for a connection in error or
    // shut down, so that the write that follows reports it.
    bool has_room_now() const noexcept;

    const std::uintptr_t handle_;
    const std::uint64_t id_;
    std::mutex write_lock_;
    std::atomic<bool> shut_down_{false};
};

}  // namespace torvane
