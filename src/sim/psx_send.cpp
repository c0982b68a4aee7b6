// The send thread's paced key lines and raw lines written beside the queue.
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/status_log.hpp"
#include "core/runtime_config.hpp"
#include "sim/psx_transport.hpp"
#include "sim/psx_text.hpp"

namespace torvane {

void PsxTransport::_tx_loop() {
    set_current_thread_name("PSX TX");
    while (!stop_evt_.is_set()) {
        const std::optional<int> code = q_.take();
        if (!code || stop_evt_.is_set()) break;  // codes still queued are not sent

        if (has_sent_) {
            const auto since = std::chrono::steady_clock::now() - last_send_;
            const auto interval = std::chrono::duration<double>(min_interval_);
            if (since < interval) {
                if (stop_evt_.wait(std::chrono::duration<double>(interval - since).count())) break;
            }
        }
        // The active CDU at the moment the code is taken, not when it was queued.
        const std::string line = std::string(RUNTIME_CONFIG.get_active_cdu_config().key_qh) + "=" + std::to_string(*code) + "\n";

        if (!_connect()) continue;
        const SocketPtr sock = _current_socket();
        if (!sock) continue;
        ++tx_count_;
        log_debug("[PSX] TX#" + std::to_string(tx_count_) + " -> " + byte_literal(line));
        try {
            sock->send_all(line);
            last_send_ = std::chrono::steady_clock::now();
            has_sent_ = true;
        } catch (const IoError& e) {
            if (!stop_evt_.is_set()) log("[PSX] send connection lost: " + describe(e) + " -> reconnect");
            _close_if_current(sock);
        } catch (const std::exception& e) {
            if (!stop_evt_.is_set()) log("[PSX] send error: " + describe(e) + " -> reconnect");
            _close_if_current(sock);
        }
    }
    tx_done_.set();
}

bool PsxTransport::send_raw_psx_line(std::string_view line) {
    const SocketPtr sock = _current_socket();
    if (!sock) return false;
    std::string bytes = ascii_only(line);
    if (bytes.empty() || bytes.back() != '\n') bytes.push_back('\n');
    try {
        sock->send_all(bytes);
        return true;
    } catch (const std::exception&) {
        _close_if_current(sock);
        return false;
    }
}

}  // namespace torvane
