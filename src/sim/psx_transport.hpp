// SPDX-License-Identifier: MIT
#pragma once
// PsxTransport: the connection half of the simulator link, inside the link's library. Keeps one TCP connection to the
// PSX server (connecting and reconnecting by itself, announcing the client name first),
// sends the queued key codes as paced key lines of the active CDU, writes raw lines beside
// the queue, and cuts what it receives into lines that it routes to its LineTargets.
//
// Threads: the receive thread (rx_drain, and through it every routing target), the send
// thread (tx_loop), the bridge loop (send_code(s), start/stop), raw-line writers (the
// link's timer thread, any thread).
// A key pressed while the connection is up and can take the line without waiting, nothing
// is owed and the pacing allows is written by the caller of send_code itself: a hand-over
// to the send thread costs a wake-up that a busy computer can delay by milliseconds, and
// the caller never waits for the simulator. Every other key goes through the queue,
// which the send thread empties in order and paced, so the order and the pacing of key lines
// are the same on both ways. A queued key that has waited more than
// PSX_KEY_WAIT_LIMIT_SECONDS when the send thread is about to write it is dropped, and a
// release shares the fate of the press before it: the release of a dropped press is
// dropped too, and never sent on its own (the release of a press that went out always goes).
// Locks and what they guard:
//   key_line_lock_: last_send_, has_sent_, tx_count_, codes_owed_, release_orphaned_ and
//                  dropped_unreported_; held by send_code(s)
//                  across the decision and the direct write, so no key line of the queue
//                  can come between. Taken before sock_lock_ and the queue's lock.
//   connect_lock_: held by the one thread that is connecting; taken before sock_lock_.
//   sock_lock_   : sock_ (the reference only; never held while connecting or doing I/O),
//                  address_, and backoff_, the lifetimes of the connections made. A leaf
//                  lock. address_generation_ (atomic) counts the changes of address_, so a
//                  connect attempt or retry wait can see one without the lock.
// None is held while a routing target runs, so the targets may take their own locks and
// write raw lines.
// Receive-thread only: rx_buffer_, decoder_, rx_connection_id_, rx_overflow_logged_,
// rx_awaiting_data_.
// Thread that connects (under connect_lock_): the episode state inside connect_with_retry.
// Owner's thread only (start, stop, destructor): started_, stopped_ and the thread handles.
// Set before start, read-only afterwards: retry_delay_, host_lookup_.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "core/event.hpp"
#include "core/thread_annotations.hpp"
#include "sim/code_queue.hpp"
#include "sim/host_lookup.hpp"
#include "sim/line_buffer.hpp"
#include "sim/link_status.hpp"
#include "sim/reconnect_backoff.hpp"
#include "sim/tcp_socket.hpp"
#include "sim/transport_events.hpp"
#include "core/clock.hpp"
#include "core/session_state.hpp"
#include "core/utf8.hpp"

namespace torvane {

inline constexpr int PSX_FMC_CONFIG_QI = 248;
inline constexpr int PSX_RECEIVE_CHUNK = 4096;
// The receive thread's pause after a failed receive, before it connects again.
inline constexpr double PSX_RECEIVE_ERROR_PAUSE_SECONDS = 1.0;
// A key that has waited longer than this for the simulator is dropped instead of written:
// a key pressed so long ago would act on a screen the pilot no longer sees. A shorter wait
// (a short drop, a simulator restart) loses nothing.
inline constexpr double PSX_KEY_WAIT_LIMIT_SECONDS = 10.0;
// The code that releases the key held down by the press before it (CLR, ATC).
inline constexpr int PSX_RELEASE_CODE = -1;

using SocketPtr = std::shared_ptr<TcpSocket>;

class PsxTransport {
public:
    // targets and events must outlive the transport's threads. session: the active CDU its
    // key lines go to and the panel its client name announces. clock: the time base of the
    // pacing of key lines, of the wait between failed connects, of the pause after a failed
    // receive and of the pauses before reconnecting after short connections (tests move one
    // by hand). Both must outlive the transport.
    PsxTransport(SessionState& session, std::string host, int port, double min_interval_s, LineTargets& targets,
                 ConnectionEvents& events, TimerClock& clock);
    ~PsxTransport();  // stops if running, joins both threads
    PsxTransport(const PsxTransport&) = delete;
    PsxTransport& operator=(const PsxTransport&) = delete;

    void start();
    // The first step of stopping: raise the stop flag. Nothing connects from now on; the
    // connection stays usable for the lines still owed to the simulator.
    void raise_stop_flag() { stop_evt_.set(); }
    // The rest: end marker, wait for both threads (at most 1 s each), close the connection.
    void finish_stop();
    bool stopping() const { return stop_evt_.is_set(); }
    // Waits, without a bound, until both threads have ended (after finish_stop they end
    // promptly); from then on no routing target runs.
    void join();
    // The stop flag; waits on it end when the link stops.
    Event& stop_event() { return stop_evt_; }

    // Never waits for the simulator: the key line is written at once (see above) or queued.
    void send_code(int code) EXCLUDES(key_line_lock_, sock_lock_) { send_codes(std::span<const int>(&code, 1)); }
    // The codes in order, nothing of another caller between them; at most the first is
    // written at once, the rest are paced by the send thread.
    void send_codes(std::span<const int> codes) EXCLUDES(key_line_lock_, sock_lock_);
    bool send_raw_psx_line(std::string_view line) EXCLUDES(sock_lock_);

    // Any thread: from now on connect to address. A different address ends the connection
    // (or the attempts) to the old one at once and starts a new episode; the same address
    // changes nothing. Returns whether it changed.
    bool set_address(const SimulatorAddress& address) EXCLUDES(sock_lock_);
    SimulatorAddress address() const EXCLUDES(sock_lock_);

    // Seconds between failed connection attempts (5.0), also the longest pause before
    // reconnecting after short connections; set before start.
    void set_connect_retry_delay(double seconds) EXCLUDES(sock_lock_);
    // Resolves the host name (the system's resolver unless set); set before start.
    void set_host_lookup(HostLookup lookup) { host_lookup_ = std::move(lookup); }
    bool is_connected() const EXCLUDES(sock_lock_) { return current_socket() != nullptr; }
    // Codes queued or held by the send thread.
    std::size_t codes_owed() const EXCLUDES(key_line_lock_) {
        MutexLock lk(key_line_lock_);
        return codes_owed_;
    }

    // The steps of the two threads, for an owner that stands in for them on a transport it
    // has not started (the link's seam): one connect, as the threads make it; closing the
    // connection; the send thread's loop (until the stop); received text, cut into lines and
    // routed as the receive thread does it.
    bool connect() EXCLUDES(connect_lock_, sock_lock_);
    void close() EXCLUDES(sock_lock_);
    void tx_loop();
    void handle_psx_text(std::string_view text);

private:
    void rx_drain();
    void route_line(const std::string& line);
    void close_if_current(const SocketPtr& sock) EXCLUDES(sock_lock_);
    // The receive thread saw sock still working; a connection that has lasted ends the
    // pauses before reconnecting.
    void note_still_up(const SocketPtr& sock) EXCLUDES(sock_lock_);
    // True while a cycle of connections closed at once is summarised instead of logged.
    bool quiet_reconnects() const EXCLUDES(sock_lock_);
    SocketPtr current_socket() const EXCLUDES(sock_lock_);
    // One episode of attempts: connects to the current address, retrying every retry delay
    // after a failure (the first failure, and each new reason, logged as a normal line),
    // until connected (the socket and the address it reached) or stopping (nullptr). A new
    // address starts the episode afresh.
    std::pair<SocketPtr, SimulatorAddress> connect_with_retry(bool quiet) EXCLUDES(sock_lock_);
    void start_new_rx_connection(std::uint64_t id);
    void note_ended(double opened_at, double now) EXCLUDES(sock_lock_);
    // Writes the key line now when the connection is up, nothing is owed to the send thread
    // and the pacing allows; false when the code must be queued instead.
    bool try_send_at_once(int code) REQUIRES(key_line_lock_) EXCLUDES(sock_lock_);
    // The key line of code for the CDU active now.
    std::string key_line(int code) const;
    // Counts and logs a key line about to be written.
    void count_key_line(const std::string& line) REQUIRES(key_line_lock_);
    // Writes a key line; false when it failed, which loses the code and the connection.
    bool write_key_line(const SocketPtr& sock, const std::string& line) EXCLUDES(sock_lock_);
    // Logs a failed key-line write (not while stopping) and closes its connection.
    void key_line_failed(const SocketPtr& sock, const std::exception& e) EXCLUDES(sock_lock_);
    // Waits until the pacing allows the next key line; false when the link stops first.
    bool wait_for_pacing() EXCLUDES(key_line_lock_);
    // The send thread is about to write a queued code: whether it is dropped instead (it
    // waited too long, or it releases a press that was dropped).
    bool drop_queued_code(const QueuedCode& item) REQUIRES(key_line_lock_);
    // One log line for the keys dropped since the last one, if any.
    void report_dropped_keys() REQUIRES(key_line_lock_);

    double min_interval_;
    double retry_delay_ = 5.0;
    LineTargets& targets_;
    ConnectionEvents& events_;
    SessionState& session_;
    TimerClock& clock_;
    HostLookup host_lookup_;
    CodeQueue q_;
    Event stop_evt_;
    mutable Mutex key_line_lock_ ACQUIRED_BEFORE(sock_lock_);
    Mutex connect_lock_ ACQUIRED_BEFORE(sock_lock_);
    mutable Mutex sock_lock_;
    SocketPtr sock_ GUARDED_BY(sock_lock_);
    SimulatorAddress address_ GUARDED_BY(sock_lock_);
    std::atomic<std::uint64_t> address_generation_{0};
    ReconnectBackoff backoff_ GUARDED_BY(sock_lock_){retry_delay_};
    std::thread rx_thread_;
    std::thread tx_thread_;
    Event rx_done_;
    Event tx_done_;
    bool started_ = false;
    bool stopped_ = false;

    double last_send_ GUARDED_BY(key_line_lock_) = 0.0;  // on clock_
    bool has_sent_ GUARDED_BY(key_line_lock_) = false;
    std::uint64_t tx_count_ GUARDED_BY(key_line_lock_) = 0;
    // Codes on the queue or held by the send thread; while any is owed, a new key joins the
    // queue behind them.
    std::size_t codes_owed_ GUARDED_BY(key_line_lock_) = 0;
    // The last key press was dropped: the release that follows it is dropped too.
    bool release_orphaned_ GUARDED_BY(key_line_lock_) = false;
    // Key presses dropped and not yet reported in the log.
    std::size_t dropped_unreported_ GUARDED_BY(key_line_lock_) = 0;

    LineBuffer rx_buffer_;
    Utf8Decoder decoder_;
    std::uint64_t rx_connection_id_ = 0;
    bool rx_overflow_logged_ = false;
    bool rx_awaiting_data_ = false;  // no bytes yet on the connection rx_connection_id_
};

}  // namespace torvane
