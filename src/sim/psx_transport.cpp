// SPDX-License-Identifier: MIT
// Life cycle of the transport: construction, the two threads, stopping.
#include "psx_transport.hpp"

#include "core/status_log.hpp"

namespace torvane {

PsxTransport::PsxTransport(SessionState& session, std::string host, int port, double min_interval_s,
                           LineTargets& targets, ConnectionEvents& events, TimerClock& clock)
    : min_interval_(min_interval_s),
      targets_(targets),
      events_(events),
      session_(session),
      clock_(clock),
      address_{SimulatorAddress{std::move(host), port}} {}

void PsxTransport::set_connect_retry_delay(double seconds) {
    retry_delay_ = seconds;
    MutexLock lk(sock_lock_);
    backoff_.set_longest_pause(seconds);
}

PsxTransport::~PsxTransport() {
    if (started_ && !stopped_) {
        raise_stop_flag();
        finish_stop();
    }
    join();
}

void PsxTransport::join() {
    // After stop both threads end promptly (the flag is up, the socket shut down); waiting
    // here without a bound is what makes it safe for them to use this object until then.
    if (rx_thread_.joinable()) rx_thread_.join();
    if (tx_thread_.joinable()) tx_thread_.join();
}

void PsxTransport::start() {
    if (started_) return;
    started_ = true;
    rx_thread_ = std::thread([this] { rx_drain(); });
    tx_thread_ = std::thread([this] { tx_loop(); });
}

void PsxTransport::finish_stop() {
    if (stopped_) return;
    stopped_ = true;
    stop_evt_.set();
    q_.put_end();
    if (started_) tx_done_.wait(1.0);
    // Closing wakes a receive blocked on the connection, so the receive thread ends now
    // rather than at its next 1 s time-out.
    close();
    if (started_) rx_done_.wait(1.0);
    if (tx_done_.is_set() && tx_thread_.joinable()) tx_thread_.join();
    if (rx_done_.is_set() && rx_thread_.joinable()) rx_thread_.join();
    // A cycle of connections closed at once that lasted until now still owes its count.
    std::optional<std::string> summary;
    {
        MutexLock lk(sock_lock_);
        summary = backoff_.finished();
    }
    if (summary) session_.status.log(*summary);
}

}  // namespace torvane
