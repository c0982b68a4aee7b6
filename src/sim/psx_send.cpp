// SPDX-License-Identifier: MIT
// Key lines, written at once or by the paced send thread, and raw lines written beside them.
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/status_log.hpp"
#include "core/runtime_config.hpp"
#include "core/clock.hpp"
#include "psx_transport.hpp"
#include "sim/link_status.hpp"
#include "sim/psx_text.hpp"

namespace torvane {

void PsxTransport::send_codes(std::span<const int> codes) {
    if (codes.empty()) return;
    MutexLock lk(key_line_lock_);
    if (try_send_at_once(codes.front())) codes = codes.subspan(1);
    if (codes.empty()) return;
    codes_owed_ += codes.size();
    q_.put_all(codes, clock_.now());
}

bool PsxTransport::try_send_at_once(int code) {
    if (codes_owed_ != 0 || stop_evt_.is_set()) return false;
    // The release of a dropped press goes to the send thread, which drops it.
    if (code == PSX_RELEASE_CODE && release_orphaned_) return false;
    // The same sum as the send thread waits for, so both ways agree to the last bit.
    if (has_sent_ && clock_.now() < last_send_ + min_interval_) return false;
    const SocketPtr sock = current_socket();
    // Without a connection the send thread holds the code until there is one again.
    if (!sock) return false;
    // Written under the lock, so no line of the send thread can come first. A connection
    // that cannot take the line at once (another writer, or a peer that stopped reading)
    // leaves it to the send thread, so the key loop never waits for the simulator.
    const std::string line = key_line(code);
    if (code != PSX_RELEASE_CODE) release_orphaned_ = false;
    bool written = false;
    try {
        written = sock->try_send_all(line);
    } catch (const std::exception& e) {
        // Lost with its connection, as a line of the send thread would be.
        count_key_line(line);
        key_line_failed(sock, e);
        return true;
    }
    if (!written) return false;
    count_key_line(line);
    last_send_ = clock_.now();
    has_sent_ = true;
    return true;
}

std::string PsxTransport::key_line(int code) const {
    return std::string(session_.runtime_config.get_active_cdu_config().key_qh) + "=" + std::to_string(code) + "\n";
}

void PsxTransport::count_key_line(const std::string& line) {
    ++tx_count_;
    session_.status.log_debug("[PSX] TX#" + std::to_string(tx_count_) + " -> " + byte_literal(line));
}

bool PsxTransport::write_key_line(const SocketPtr& sock, const std::string& line) {
    try {
        sock->send_all(line);
        return true;
    } catch (const std::exception& e) {
        key_line_failed(sock, e);
        return false;
    }
}

void PsxTransport::key_line_failed(const SocketPtr& sock, const std::exception& e) {
    if (!stop_evt_.is_set()) {
        const bool io = dynamic_cast<const IoError*>(&e) != nullptr;
        session_.status.log(std::string(io ? "[PSX] send connection lost: " : "[PSX] send error: ") + describe(e) +
                            " -> reconnect");
    }
    close_if_current(sock);
}

bool PsxTransport::wait_for_pacing() {
    double due = 0.0;
    {
        MutexLock lk(key_line_lock_);
        // Only the send thread writes while it owes a code, so the time read here holds
        // until its own write.
        if (!has_sent_) return !stop_evt_.is_set();
        due = last_send_ + min_interval_;
    }
    return !wait_on_clock(clock_, stop_evt_, due - clock_.now());
}

bool PsxTransport::drop_queued_code(const QueuedCode& item) {
    if (item.code == PSX_RELEASE_CODE) {
        // One release per press: the flag is spent either way.
        const bool orphan = release_orphaned_;
        release_orphaned_ = false;
        return orphan;
    }
    if (clock_.now() - item.queued_at > PSX_KEY_WAIT_LIMIT_SECONDS) {
        release_orphaned_ = true;
        ++dropped_unreported_;
        return true;
    }
    release_orphaned_ = false;
    return false;
}

void PsxTransport::report_dropped_keys() {
    if (dropped_unreported_ == 0) return;
    const std::string limit = seconds_text(PSX_KEY_WAIT_LIMIT_SECONDS);
    session_.status.log(dropped_unreported_ == 1
                            ? "[PSX] 1 key dropped: it waited more than " + limit + " s for the simulator"
                            : "[PSX] " + std::to_string(dropped_unreported_) + " keys dropped: they waited more than " +
                                  limit + " s for the simulator");
    dropped_unreported_ = 0;
}

void PsxTransport::tx_loop() {
    set_current_thread_name("PSX TX");
    while (!stop_evt_.is_set()) {
        // Keys dropped in a row are reported in one line once the queue runs dry (or before
        // the next key line).
        std::optional<std::optional<QueuedCode>> ready = q_.try_take();
        if (!ready) {
            {
                MutexLock lk(key_line_lock_);
                report_dropped_keys();
            }
            ready = q_.take();
        }
        const std::optional<QueuedCode> item = *ready;
        if (!item || stop_evt_.is_set()) break;  // codes still queued are not sent

        bool sent = false;
        if (wait_for_pacing()) {
            // The active CDU at the moment the code is taken, not when it was queued (a code
            // held while the connection is made again keeps the CDU of before).
            const std::string line = key_line(item->code);
            if (connect()) {
                if (const SocketPtr sock = current_socket()) {
                    bool dropped = false;
                    {
                        // Its wait is judged now, after any wait for a connection.
                        MutexLock lk(key_line_lock_);
                        dropped = drop_queued_code(*item);
                        if (!dropped) {
                            report_dropped_keys();
                            count_key_line(line);
                        }
                    }
                    // Written without the lock: a key pressed meanwhile is queued behind
                    // this one without waiting for the write.
                    if (!dropped) sent = write_key_line(sock, line);
                }
            }
        }
        // Sent, or dropped (stopping, the write failed, or the new connection failed at
        // once): no longer owed. The time of the write is recorded in the same step, so a
        // key that may be written at once from now on is paced from it.
        MutexLock lk(key_line_lock_);
        if (sent) {
            last_send_ = clock_.now();
            has_sent_ = true;
        }
        --codes_owed_;
    }
    {
        MutexLock lk(key_line_lock_);
        report_dropped_keys();
    }
    tx_done_.set();
}

bool PsxTransport::send_raw_psx_line(std::string_view line) {
    const SocketPtr sock = current_socket();
    if (!sock) return false;
    std::string bytes = ascii_only(line);
    if (bytes.empty() || bytes.back() != '\n') bytes.push_back('\n');
    try {
        sock->send_all(bytes);
        return true;
    } catch (const std::exception&) {
        close_if_current(sock);
        return false;
    }
}

}  // namespace torvane
