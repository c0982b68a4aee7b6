// SPDX-License-Identifier: MIT
// The receive thread: reading, incremental decoding, line splitting and routing.
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/cdu_config.hpp"
#include "core/status_log.hpp"
#include "psx_transport.hpp"
#include "sim/psx_text.hpp"

namespace torvane {

void PsxTransport::rx_drain() {
    set_current_thread_name("PSX RX");
    std::string chunk(PSX_RECEIVE_CHUNK, '\0');
    while (!stop_evt_.is_set()) {
        SocketPtr sock;
        try {
            if (!connect()) continue;
            sock = current_socket();
            if (!sock) {
                // Closed between connecting and being taken (a failed write, a new address):
                // a moment's yield before connecting again. Real time, not the link's clock:
                // it is no timing rule, and a clock that a test holds still must not hold the
                // receive thread here.
                stop_evt_.wait(0.1);
                continue;
            }
            if (sock->id() != rx_connection_id_) start_new_rx_connection(sock->id());
            const auto received = sock->receive(chunk.data(), chunk.size());
            if (!received) {
                note_still_up(sock);
                continue;
            }
            if (*received == 0) {
                if (!stop_evt_.is_set()) session_.status.log_debug("[PSX RX] disconnected");
                close_if_current(sock);
                continue;
            }
            note_still_up(sock);
            if (rx_awaiting_data_) {
                rx_awaiting_data_ = false;
                if (!stop_evt_.is_set()) events_.first_data();
            }
            handle_psx_text(decoder_.decode(std::string_view(chunk.data(), *received)));
        } catch (const IoError& e) {
            if (!stop_evt_.is_set()) {
                // A far end that resets every connection at once is summarised, not logged each time.
                if (quiet_reconnects()) session_.status.log_debug("[PSX RX] connection lost: " + describe(e));
                else session_.status.log("[PSX RX] connection lost: " + describe(e));
            }
            close_if_current(sock);
            wait_on_clock(clock_, stop_evt_, PSX_RECEIVE_ERROR_PAUSE_SECONDS);
        } catch (const std::exception& e) {
            if (!stop_evt_.is_set()) session_.status.log("[PSX RX] error: " + describe(e));
            close_if_current(sock);
            wait_on_clock(clock_, stop_evt_, PSX_RECEIVE_ERROR_PAUSE_SECONDS);
        }
    }
    rx_done_.set();
}

void PsxTransport::start_new_rx_connection(std::uint64_t id) {
    // What a lost connection cut off is never glued to the new connection's first line.
    rx_connection_id_ = id;
    decoder_.reset();
    rx_buffer_.drop_partial();
    rx_overflow_logged_ = false;
    rx_awaiting_data_ = true;
}

void PsxTransport::handle_psx_text(std::string_view text) {
    if (rx_buffer_.append(text) && !rx_overflow_logged_) {
        rx_overflow_logged_ = true;
        session_.status.log("[PSX RX] line longer than " + std::to_string(rx_buffer_.max_partial()) +
                            " bytes without a line feed; dropped up to its line feed");
    }
    while (auto line = rx_buffer_.next_line()) route_line(*line);
}

void PsxTransport::route_line(const std::string& line) {
    const std::string_view l(line);
    if (l.starts_with("Qi")) {
        const auto eq = l.find('=');
        if (eq != std::string_view::npos) {
            const auto number = parse_psx_int(l.substr(2, eq - 2));
            // Every CDU's light word: a CDU that becomes active shows its last one at once.
            if (number && cdu_of_lights_qi(*number)) {
                targets_.route_cdu_lights(l);
                return;
            }
            if (number && cdu_of_blank_qi(*number)) {
                targets_.route_cdu_blank(l, static_cast<int>(*number));
                return;
            }
        }
    }
    if (l.starts_with("Qi" + std::to_string(PSX_FMC_CONFIG_QI) + "=")) {
        targets_.route_qi248(l);
        return;
    }
    if (l.starts_with("Qs") && l.find('=') != std::string_view::npos) {
        targets_.route_fmc_line(l);
        return;
    }
    // Every other line (other variables, Qh lines) is not ours.
}

}  // namespace torvane
