// SPDX-License-Identifier: MIT
#pragma once
// A stand-in for the PSX simulator's TCP server, for tests and for trying the bridge without
// the simulator. It listens on 127.0.0.1, announces the three CDUs' screens, light words,
// blank values and Qi248 to every client, answers "Qh401/402/403={code}" key events like a
// CDU and sends the rows and words that changed to all clients. Every received line is kept
// with its time stamp and client id. Tests script it: send lines, drop connections, go down
// for a while, change the words.
//
// Threads: the owner calls start/stop; one accept thread; one thread per client connection;
// every other member may be called from any thread. Locks: model_mutex_ (the CDU models, the
// published values and the order of all writes to clients) is taken before clients_mutex_
// (client list, sessions, counters); control_mutex_ (stop and down requests, listening
// state) and the sink lock are taken alone.

#include "psx_sim/cdu_model.hpp"
#include "psx_sim/received_log.hpp"
#include "psx_sim/sim_socket.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace torvane::psx_sim {

// Next-generation FMC with LCD screens on all three CDUs.
inline constexpr std::uint32_t QI248_NEXTGEN = 0x2000;
inline constexpr std::uint32_t QI248_LCD_LEFT = 0x80000;
inline constexpr std::uint32_t QI248_LCD_CENTER = 0x200000;
inline constexpr std::uint32_t QI248_LCD_RIGHT = 0x100000;
inline constexpr std::uint32_t DEFAULT_QI248 = QI248_NEXTGEN | QI248_LCD_LEFT | QI248_LCD_CENTER | QI248_LCD_RIGHT;
inline constexpr std::uint16_t DEFAULT_PSX_PORT = 10747;

struct PsxSimOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a free port, see PsxSimServer::port()
    std::uint32_t qi248 = DEFAULT_QI248;
    std::array<int, 3> blank{0, 0, 0};   // Qi89, Qi90, Qi91 (CDU L, C, R)
    std::array<int, 3> lights{0, 0, 0};  // Qi86, Qi87, Qi88
    std::array<Page, 3> start_pages{Page::Ident, Page::Menu, Page::Ident};
    std::chrono::milliseconds clr_hold = DEFAULT_CLR_HOLD;
    bool log_sent_lines = false;  // also log every line sent (noisy: 90 lines per connection)
    // Receives every log line ("[   1.234] c1 > Qh401=10"), one call at a time, from any thread.
    std::function<void(const std::string&)> log_sink;
};

class PsxSimServer {
public:
    explicit PsxSimServer(PsxSimOptions options = {});
    ~PsxSimServer();  // stop()
    PsxSimServer(const PsxSimServer&) = delete;
    PsxSimServer& operator=(const PsxSimServer&) = delete;

    // Binds and starts accepting. Throws IoError when the address cannot be listened on.
    void start();
    // Stops accepting, closes every connection and joins every thread. Idempotent; returns
    // promptly, also while a send to a client that stopped reading is blocked (the socket
    // is shut down under it). Such a client is otherwise dropped once its send stalls
    // (2 s per send call without progress).
    void stop();

    std::uint16_t port() const { return port_; }
    const std::string& host() const { return options_.host; }

    // --- Scripting -------------------------------------------------------------------
    // Sends lines to every client as they are (an LF is added when missing). Does not
    // change the server's own state: use the setters for that.
    void send_lines(const std::vector<std::string>& lines);
    // Sends bytes to every client exactly as given (to test split or odd lines).
    void send_raw(const std::string& bytes);
    // Closes every client connection; the server keeps listening.
    void drop_connections();
    // Stops listening (connects are refused) and closes every connection, then listens
    // again on the same port after the given time. Returns once the listener is closed.
    void go_down_for(std::chrono::duration<double> how_long);
    bool is_listening() const;
    bool wait_until_listening(std::chrono::milliseconds timeout) const;

    void set_qi248(std::uint32_t word);
    void set_blank(char cdu, int value);
    void set_light_word(char cdu, int word);
    // Publishes a row value as given (text row: up to 24 characters of text and 24 size
    // marks). It shows until that CDU's next key redraws the row.
    void set_row(char cdu, int row, const std::string& text, const std::optional<std::string>& colours = {});
    // Acts on a key as if a client had sent "Qh40x={code}" (not added to the received lines).
    bool press_key(char cdu, int code);

    // --- Observation -----------------------------------------------------------------
    std::vector<ReceivedLine> received_lines() const { return received_.snapshot(); }
    std::size_t received_count() const { return received_.size(); }
    void clear_received_lines() { received_.clear(); }
    // The first received line at index from_index or later that matches, waiting up to timeout.
    std::optional<ReceivedLine> wait_for_line(const LinePredicate& match, std::chrono::milliseconds timeout,
                                              std::size_t from_index = 0) const;
    // The same for a line in which the regular expression finds a match (std::regex_search).
    std::optional<ReceivedLine> wait_for_line(const std::string& regex, std::chrono::milliseconds timeout,
                                              std::size_t from_index = 0) const;

    int client_count() const;
    int total_connections() const;  // connections announced so far
    bool wait_for_client_count(int count, std::chrono::milliseconds timeout) const;
    bool wait_for_connections(int total, std::chrono::milliseconds timeout) const;
    // The name a client gave with "clientName=", if it did.
    std::optional<std::string> client_name(int client_id) const;

    // The values last published (what every client has been sent).
    std::string text_row(char cdu, int row) const;
    std::string colour_row(char cdu, int row) const;
    std::string scratchpad(char cdu) const;  // row 13's text without trailing blanks
    std::string page_title(char cdu) const;
    int light_word(char cdu) const;
    int blank(char cdu) const;
    std::uint32_t qi248() const;

private:
    struct Client;
    struct Session;
    using Clock = std::chrono::steady_clock;

    void accept_loop();
    void go_down(std::chrono::duration<double> how_long);
    void reap_finished_sessions();
    void session_loop(const std::shared_ptr<Client>& client, const std::shared_ptr<std::atomic<bool>>& done);
    void handle_line(Client& client, const std::string& line, Clock::time_point now);
    void publish_cdu_locked(std::size_t cdu);
    void broadcast_locked(const std::string& payload);
    std::string announcement_locked() const;
    void note(const std::string& text);

    const PsxSimOptions options_;
    const Clock::time_point started_;
    std::uint16_t port_ = 0;

    mutable std::mutex model_mutex_;
    std::array<CduModel, 3> cdus_;                                    // guarded by model_mutex_
    std::array<std::array<std::string, SCREEN_ROWS>, 3> text_rows_;   // guarded by model_mutex_
    std::array<std::array<std::string, SCREEN_ROWS>, 3> colour_rows_; // guarded by model_mutex_
    std::array<int, 3> lights_;                                       // guarded by model_mutex_
    std::array<int, 3> blank_;                                        // guarded by model_mutex_
    std::uint32_t qi248_;                                             // guarded by model_mutex_

    mutable std::mutex clients_mutex_;
    mutable std::condition_variable clients_changed_;
    std::vector<std::shared_ptr<Client>> clients_;  // announced, open connections; guarded by clients_mutex_
    std::vector<Session> sessions_;                 // guarded by clients_mutex_
    int next_client_id_ = 1;                        // guarded by clients_mutex_
    int total_connections_ = 0;                     // guarded by clients_mutex_
    std::map<int, std::string> client_names_;       // guarded by clients_mutex_

    mutable std::mutex control_mutex_;
    mutable std::condition_variable control_changed_;
    bool started_flag_ = false;                                    // guarded by control_mutex_
    bool stopping_ = false;                                        // guarded by control_mutex_
    bool listening_ = false;                                       // guarded by control_mutex_
    std::optional<std::chrono::duration<double>> down_request_;    // guarded by control_mutex_
    std::uint64_t down_episodes_ = 0;                              // guarded by control_mutex_

    std::mutex stop_mutex_;  // one stop() at a time
    std::mutex sink_mutex_;  // one log_sink call at a time

    std::unique_ptr<SimListener> listener_;  // the accept thread's (set by start before it runs)
    SimWaker waker_;
    std::thread accept_thread_;
    ReceivedLog received_;
};

}  // namespace torvane::psx_sim
