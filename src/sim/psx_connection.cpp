// Connecting to the simulator: retrying connects, the client-name line, the shared socket.
#include <cmath>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "sim/psx_transport.hpp"

namespace torvane {

SocketPtr connect_with_retry(const std::string& host, int port, std::string_view name, Event& stop_evt,
                             double retry_delay) {
    const std::string tag = "[" + std::string(name) + "] ";
    bool first_attempt = true;
    while (!stop_evt.is_set()) {
        if (first_attempt) {
            log(tag + "connecting...");
            first_attempt = false;
        }
        log_debug(tag + "connecting " + host + ":" + std::to_string(port) + "...");
        try {
            // A stop abandons even a connect that nobody answers.
            return TcpSocket::connect(host, port, [&stop_evt] { return stop_evt.is_set(); });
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
    SocketPtr fresh = connect_with_retry(host_, port_, "PSX", stop_evt_, retry_delay_);
    if (!fresh) return false;
    log("[PSX] connected");
    try {
        // Read now, so a connection made after a device change announces the new panel.
        const std::string client_name =
            "clientName=" + std::string(GUI_APPLICATION_TITLE) + " - " + PFP_DEVICE_LABEL.load() + "\n";
        fresh->send_all(client_name);
    } catch (const std::exception& e) {
        if (!stop_evt_.is_set()) log("[PSX] setup failed after connect: " + describe(e));
        fresh->shutdown();
        return false;
    }
    MutexLock lk(sock_lock_);
    if (sock_) {
        fresh->shutdown();
        return true;
    }
    sock_ = std::move(fresh);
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
    {
        MutexLock lk(sock_lock_);
        // Another thread may already have made a new connection: leave that one alone.
        if (sock_ == sock) sock_.reset();
    }
    sock->shutdown();
}

}  // namespace torvane
