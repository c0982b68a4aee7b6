// SPDX-License-Identifier: MIT
// Connecting to the simulator: retrying connects, the client-name line, the shared socket.
#include <cmath>
#include <optional>
#include <utility>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "core/clock.hpp"
#include "sim/connect_failure.hpp"
#include "psx_transport.hpp"

namespace torvane {

std::pair<SocketPtr, SimulatorAddress> PsxTransport::connect_with_retry(bool quiet) {
    // The episode: "connecting..." once, the failure line once per reason. A new address
    // starts a new one.
    bool first_attempt = true;
    std::optional<ConnectFailureKind> reported;
    std::uint64_t generation = address_generation_.load();
    const auto address_changed = [this, &generation] { return address_generation_.load() != generation; };
    const auto new_episode = [&] {
        first_attempt = true;
        reported.reset();
        generation = address_generation_.load();
    };
    while (!stop_evt_.is_set()) {
        const SimulatorAddress target = address();
        if (first_attempt) {
            if (quiet) session_.status.log_debug("[PSX] connecting...");
            else session_.status.log("[PSX] connecting...");
            first_attempt = false;
            events_.connecting(target);
        }
        session_.status.log_debug("[PSX] connecting " + target.text() + "...");
        try {
            // A stop or a new address abandons even a connect that nobody answers, and a
            // name lookup that hangs.
            SocketPtr sock = TcpSocket::connect(
                target.host, target.port, [&] { return stop_evt_.is_set() || address_changed(); }, host_lookup_);
            if (sock && !address_changed()) return {std::move(sock), target};
            if (sock) sock->shutdown();
            if (stop_evt_.is_set()) break;
            new_episode();
        } catch (const IoError& e) {
            session_.status.log_debug("[PSX] connect error: " + describe(e));
            session_.status.log_debug("[PSX] retrying in " + std::to_string(std::llround(retry_delay_)) +
                                      " seconds...");
            const ConnectFailure failure{target, connect_failure_of(e), describe(e), retry_delay_};
            if (reported != failure.kind && !stop_evt_.is_set() && !address_changed()) {
                reported = failure.kind;
                if (quiet) session_.status.log_debug(connect_failure_line(failure));
                else session_.status.log(connect_failure_line(failure));
                events_.connect_failed(failure);
            }
            if (wait_on_clock(clock_, stop_evt_, retry_delay_, address_changed)) break;
            if (address_changed()) new_episode();
        }
    }
    return {nullptr, {}};
}

SocketPtr PsxTransport::current_socket() const {
    MutexLock lk(sock_lock_);
    return sock_;
}

bool PsxTransport::connect() {
    if (current_socket()) return true;
    MutexLock connecting(connect_lock_);
    if (current_socket()) return true;
    double pause = 0.0;
    bool quiet = false;
    {
        MutexLock lk(sock_lock_);
        pause = backoff_.pause();
        quiet = backoff_.quiet();
    }
    if (pause > 0) {
        // The pause runs from the moment it was decided: time that passes while the line is
        // logged counts towards it.
        const double due = clock_.now() + pause;
        session_.status.log_debug("[PSX] reconnecting in " + std::to_string(std::llround(pause * 1000)) + " ms");
        if (wait_on_clock(clock_, stop_evt_, due - clock_.now())) return false;
    }
    auto [fresh, reached] = connect_with_retry(quiet);
    if (!fresh) return false;
    const double opened_at = clock_.now();
    if (quiet) session_.status.log_debug("[PSX] connected");
    else session_.status.log("[PSX] connected");
    try {
        // Read now, so a connection made after a device change announces the new panel.
        const std::string client_name =
            "clientName=" + std::string(GUI_APPLICATION_TITLE) + " - " + session_.device.label.load() + "\n";
        fresh->send_all(client_name);
    } catch (const std::exception& e) {
        if (!stop_evt_.is_set()) {
            if (quiet) session_.status.log_debug("[PSX] setup failed after connect: " + describe(e));
            else session_.status.log("[PSX] setup failed after connect: " + describe(e));
        }
        fresh->shutdown();
        // A connection that fails at once is a short one like any other: the next attempt
        // waits, rather than connecting again at once.
        note_ended(opened_at, clock_.now());
        return false;
    }
    {
        MutexLock lk(sock_lock_);
        if (sock_) {
            fresh->shutdown();
            return true;
        }
        // An address changed after the connect succeeded: that connection is not wanted.
        if (address_ != reached) {
            fresh->shutdown();
            return false;
        }
        sock_ = std::move(fresh);
        backoff_.connected(opened_at);
    }
    if (!stop_evt_.is_set()) events_.connection_up(reached);
    return true;
}

bool PsxTransport::set_address(const SimulatorAddress& address) {
    SocketPtr old;
    SimulatorAddress previous;
    {
        MutexLock lk(sock_lock_);
        if (address_ == address) return false;
        previous = address_;
        address_ = address;
        // The pauses after short connections were about the old far end.
        backoff_ = ReconnectBackoff(retry_delay_);
        old = std::move(sock_);
        sock_.reset();
        address_generation_.fetch_add(1);
    }
    // Wakes an episode waiting to retry the old address.
    stop_evt_.notify();
    session_.status.log("[PSX] simulator address is now " + address.text() + "; reconnecting");
    if (old) {
        old->shutdown();
        if (!stop_evt_.is_set()) events_.connection_down(previous);
    }
    return true;
}

SimulatorAddress PsxTransport::address() const {
    MutexLock lk(sock_lock_);
    return address_;
}

void PsxTransport::close() {
    SocketPtr old;
    {
        MutexLock lk(sock_lock_);
        old = std::move(sock_);
        sock_.reset();
    }
    // Shut down, not closed: a thread still blocked on it returns, and the descriptor is
    // released only when its last holder lets go.
    if (old) old->shutdown();
}

void PsxTransport::close_if_current(const SocketPtr& sock) {
    if (!sock) return;
    const double now = clock_.now();
    std::optional<std::string> cycle_line;
    bool cleared = false;
    SimulatorAddress address;
    {
        MutexLock lk(sock_lock_);
        // Another thread may already have made a new connection: leave that one alone.
        if (sock_ == sock) {
            sock_.reset();
            cycle_line = backoff_.ended(now);
            cleared = true;
            // A new address clears sock_ itself, so the connection in place is to address_.
            address = address_;
        }
    }
    sock->shutdown();
    if (cleared && !stop_evt_.is_set()) events_.connection_down(address);
    // While stopping, the count is left to the stop's own line.
    if (cycle_line && !stop_evt_.is_set()) session_.status.log(*cycle_line);
}

void PsxTransport::note_ended(double opened_at, double now) {
    std::optional<std::string> cycle_line;
    {
        MutexLock lk(sock_lock_);
        backoff_.connected(opened_at);
        cycle_line = backoff_.ended(now);
    }
    if (cycle_line) session_.status.log(*cycle_line);
}

void PsxTransport::note_still_up(const SocketPtr& sock) {
    const double now = clock_.now();
    std::optional<std::string> cycle_line;
    {
        MutexLock lk(sock_lock_);
        if (sock_ == sock) cycle_line = backoff_.still_up(now);
    }
    if (cycle_line) session_.status.log(*cycle_line);
}

bool PsxTransport::quiet_reconnects() const {
    MutexLock lk(sock_lock_);
    return backoff_.quiet();
}

}  // namespace torvane
