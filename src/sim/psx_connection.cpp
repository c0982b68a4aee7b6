// SPDX-License-Identifier: MIT
// Connecting to the simulator: retrying connects, the client-name line, the shared socket.
#include <cmath>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "core/clock.hpp"
#include "sim/psx_transport.hpp"

namespace torvane {

SocketPtr connect_with_retry(const std::string& host, int port, std::string_view name, Event& stop_evt,
                             double retry_delay, const HostLookup& lookup, bool quiet) {
    const std::string tag = "[" + std::string(name) + "] ";
    bool first_attempt = true;
    while (!stop_evt.is_set()) {
        if (first_attempt) {
            if (quiet) log_debug(tag + "connecting...");
            else log(tag + "connecting...");
            first_attempt = false;
        }
        log_debug(tag + "connecting " + host + ":" + std::to_string(port) + "...");
        try {
            // A stop abandons even a connect that nobody answers, and a name lookup that hangs.
            return TcpSocket::connect(host, port, [&stop_evt] { return stop_evt.is_set(); }, lookup);
        } catch (const IoError& e) {
            log_debug(tag + "connect error: " + describe(e));
            log_debug(tag + "retrying in " + std::to_string(std::llround(retry_delay)) + " seconds...");
            if (stop_evt.wait(retry_delay)) return nullptr;
        }
    }
    return nullptr;
}

SocketPtr PsxTransport::_current_socket() const {
    MutexLock lk(sock_lock_);
    return sock_;
}

bool PsxTransport::_connect() {
    if (_current_socket()) return true;
    MutexLock connecting(connect_lock_);
    if (_current_socket()) return true;
    double pause = 0.0;
    bool quiet = false;
    {
        MutexLock lk(sock_lock_);
        pause = backoff_.pause();
        quiet = backoff_.quiet();
    }
    if (pause > 0) {
        log_debug("[PSX] reconnecting in " + std::to_string(std::llround(pause * 1000)) + " ms");
        if (wait_on_clock(clock_, stop_evt_, pause)) return false;
    }
    SocketPtr fresh = connect_with_retry(host_, port_, "PSX", stop_evt_, retry_delay_, host_lookup_, quiet);
    if (!fresh) return false;
    const double opened_at = clock_.now();
    if (quiet) log_debug("[PSX] connected");
    else log("[PSX] connected");
    try {
        // Read now, so a connection made after a device change announces the new panel.
        const std::string client_name =
            "clientName=" + std::string(GUI_APPLICATION_TITLE) + " - " + PFP_DEVICE_LABEL.load() + "\n";
        fresh->send_all(client_name);
    } catch (const std::exception& e) {
        if (!stop_evt_.is_set()) {
            if (quiet) log_debug("[PSX] setup failed after connect: " + describe(e));
            else log("[PSX] setup failed after connect: " + describe(e));
        }
        fresh->shutdown();
        // A connection that fails at once is a short one like any other: the next attempt
        // waits, rather than connecting again at once.
        _note_ended(opened_at, clock_.now());
        return false;
    }
    MutexLock lk(sock_lock_);
    if (sock_) {
        fresh->shutdown();
        return true;
    }
    sock_ = std::move(fresh);
    backoff_.connected(opened_at);
    return true;
}

void PsxTransport::_close() {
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

void PsxTransport::_close_if_current(const SocketPtr& sock) {
    if (!sock) return;
    const double now = clock_.now();
    std::optional<std::string> cycle_line;
    {
        MutexLock lk(sock_lock_);
        // Another thread may already have made a new connection: leave that one alone.
        if (sock_ == sock) {
            sock_.reset();
            cycle_line = backoff_.ended(now);
        }
    }
    sock->shutdown();
    // While stopping, the count is left to the stop's own line.
    if (cycle_line && !stop_evt_.is_set()) log(*cycle_line);
}

void PsxTransport::_note_ended(double opened_at, double now) {
    std::optional<std::string> cycle_line;
    {
        MutexLock lk(sock_lock_);
        backoff_.connected(opened_at);
        cycle_line = backoff_.ended(now);
    }
    if (cycle_line) log(*cycle_line);
}

void PsxTransport::_note_still_up(const SocketPtr& sock) {
    const double now = clock_.now();
    std::optional<std::string> cycle_line;
    {
        MutexLock lk(sock_lock_);
        if (sock_ == sock) cycle_line = backoff_.still_up(now);
    }
    if (cycle_line) log(*cycle_line);
}

bool PsxTransport::_quiet_reconnects() const {
    MutexLock lk(sock_lock_);
    return backoff_.quiet();
}

}  // namespace torvane
