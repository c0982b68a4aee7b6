// SPDX-License-Identifier: MIT
#include "psx_sim/psx_sim_server.hpp"

#include "core/cdu_config.hpp"
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "psx_sim/line_parsing.hpp"
#include "psx_sim/line_splitter.hpp"

#include <algorithm>
#include <cstdio>

namespace torvane::psx_sim {

// Owns one accepted socket and closes it in its destructor. It is shared by its session thread,
// clients_, sessions_ and the snapshots taken by broadcasts, so the descriptor stays valid while
// any of them may still send on it.
struct PsxSimServer::Client {
    Client(int id_, NativeSocket fd_) : id(id_), fd(fd_), peer(peer_text(fd_)) {}
    ~Client() { close_socket(fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Wakes the connection's thread; the descriptor is closed only when the last user is gone.
    void shut() {
        // The exchange makes only the first caller shut the socket down, even when stop,
        // drop_connections and a failed send race on one client. A shutdown also wakes a blocked
        // receive or send.
        if (!closed.exchange(true)) shutdown_socket(fd);
    }

    const int id;
    const NativeSocket fd;
    const std::string peer;
    // Also read by broadcast_locked, which skips clients already shut.
    std::atomic<bool> closed{false};
};

// done is set as the session thread's last step. The reaper joins only sessions whose flag is set,
// so that join never waits on a live connection.
struct PsxSimServer::Session {
    std::shared_ptr<Client> client;
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
};

namespace {

// Takes the letter in either case, so 'l' and 'L' give the same index. Any other letter throws
// InvalidValueError, before a caller takes a lock.
std::size_t cdu_index(char cdu) {
    const char upper = (cdu >= 'a' && cdu <= 'z') ? static_cast<char>(cdu - 'a' + 'A') : cdu;
    for (std::size_t i = 0; i < CDU_CONFIGS.size(); ++i)
        if (CDU_CONFIGS[i].letter == upper) return i;
    throw InvalidValueError(std::string("no CDU with the letter '") + cdu + "'");
}

void check_row(int row) {
    if (row < 0 || row >= SCREEN_ROWS) throw InvalidValueError("no screen row " + std::to_string(row));
}

// Builds one protocol line. For example prefix "Qi", number 248 and value "8" give "Qi248=8\n".
std::string variable_line(std::string_view prefix, int number, std::string_view value) {
    std::string line(prefix);
    line += std::to_string(number);
    line += '=';
    line += value;
    line += '\n';
    return line;
}

// Row 0 maps to first_screen_qs itself and row 13 to first_screen_qs + 13. The colour rows count
// the same way from color_qs_start.
std::string text_line(std::size_t cdu, int row, std::string_view value) {
    return variable_line("Qs", CDU_CONFIGS[cdu].first_screen_qs + row, value);
}

std::string colour_line(std::size_t cdu, int row, std::string_view value) {
    return variable_line("Qs", CDU_CONFIGS[cdu].color_qs_start + row, value);
}

}  // namespace

PsxSimServer::PsxSimServer(PsxSimOptions options)
    : options_(std::move(options)),
      started_(Clock::now()),
      cdus_{CduModel(options_.start_pages[0], options_.clr_hold), CduModel(options_.start_pages[1], options_.clr_hold),
            CduModel(options_.start_pages[2], options_.clr_hold)},
      lights_(options_.lights),
      blank_(options_.blank),
      qi248_(options_.qi248) {
    // The light word goes into each model before its first render, and every rendered row is
    // stored as published. The announcement starts from these values, and the later diffs in
    // publish_cdu_locked compare against them.
    for (std::size_t i = 0; i < cdus_.size(); ++i) {
        cdus_[i].set_light_word(lights_[i]);
        const CduScreen screen = cdus_[i].render();
        for (int row = 0; row < SCREEN_ROWS; ++row) {
            text_rows_[i][row] = screen.text_row(row);
            colour_rows_[i][row] = screen.colour_row(row);
        }
    }
}

PsxSimServer::~PsxSimServer() { stop(); }

// The state check and the binding are separate steps. If the SimListener constructor throws,
// started_flag_ stays false and start can be called again.
void PsxSimServer::start() {
    {
        std::lock_guard lock(control_mutex_);
        if (started_flag_ || stopping_) return;
    }
    // port_ is set before the accept thread exists. If options_.port was 0, it holds the port
    // actually bound, and go_down later binds that same port again.
    listener_ = std::make_unique<SimListener>(options_.host, options_.port);
    port_ = listener_->port();
    {
        std::lock_guard lock(control_mutex_);
        started_flag_ = true;
        listening_ = true;
    }
    note("listening on " + options_.host + ":" + std::to_string(port_));
    accept_thread_ = std::thread([this] { accept_loop(); });
}

// stop_mutex_ lets a second call wait for the first. A later call finds nothing joinable and no
// sessions left, which makes it idempotent.
void PsxSimServer::stop() {
    std::lock_guard stop_lock(stop_mutex_);
    {
        std::lock_guard lock(control_mutex_);
        stopping_ = true;
    }
    // The notify ends any wait in go_down or go_down_for, and the waker interrupts accept_client.
    control_changed_.notify_all();
    waker_.wake();
    // The accept thread is joined before the listener is reset, since that thread uses it. After
    // the join no session can be added, so the swapped-out list is complete.
    if (accept_thread_.joinable()) accept_thread_.join();
    listener_.reset();
    std::vector<Session> sessions;
    {
        std::lock_guard lock(clients_mutex_);
        sessions.swap(sessions_);
    }
    // Every socket is shut before any join, so all blocked receives and sends return together
    // rather than one at a time.
    for (auto& s : sessions) s.client->shut();
    for (auto& s : sessions)
        if (s.thread.joinable()) s.thread.join();
}

// --- accept thread ---------------------------------------------------------------------

void PsxSimServer::accept_loop() {
    set_current_thread_name("psx-sim accept");
    // Each pass checks for stop, then serves a pending down request, then reaps finished sessions,
    // then waits for one connection.
    for (;;) {
        std::optional<std::chrono::duration<double>> down;
        {
            std::lock_guard lock(control_mutex_);
            if (stopping_) break;
            // The swap takes the request and clears it, so each go_down_for call causes exactly
            // one down episode.
            down.swap(down_request_);
        }
        if (down) {
            go_down(*down);
            continue;
        }
        reap_finished_sessions();
        // listener_ can be null only while it is being re-created. An empty result just restarts
        // the loop, so stop and down requests are seen promptly.
        const auto fd = listener_ ? listener_->accept_client(waker_) : std::nullopt;
        if (!fd) continue;
        auto done = std::make_shared<std::atomic<bool>>(false);
        // clients_mutex_ is held until the session is in sessions_, so drop_connections and stop
        // cannot miss it. The new thread's own clients_mutex_ lock waits until then.
        std::lock_guard lock(clients_mutex_);
        auto client = std::make_shared<Client>(next_client_id_++, *fd);
        Session session{client, done, {}};
        session.thread = std::thread([this, client, done] { session_loop(client, done); });
        sessions_.push_back(std::move(session));
    }
    std::lock_guard lock(control_mutex_);
    listening_ = false;
}

// The listener is reset first, so connects are refused before down_episodes_ is raised. That is
// what go_down_for waits on.
void PsxSimServer::go_down(std::chrono::duration<double> how_long) {
    listener_.reset();
    {
        std::lock_guard lock(control_mutex_);
        listening_ = false;
        ++down_episodes_;
    }
    control_changed_.notify_all();
    note("down for " + std::to_string(how_long.count()) + " s: connects are refused");
    drop_connections();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(how_long);
    {
        std::unique_lock lock(control_mutex_);
        // A stop during the down time returns at once, leaving listener_ null. accept_loop then
        // sees stopping_ and exits.
        if (control_changed_.wait_until(lock, deadline, [this] { return stopping_; })) return;
    }
    // The port may not be free again at once, so binding is retried every 200 ms until it works or
    // stop is requested.
    for (;;) {
        try {
            listener_ = std::make_unique<SimListener>(options_.host, port_);
            break;
        } catch (const Error& e) {
            note("cannot listen again yet: " + describe(e));
        }
        std::unique_lock lock(control_mutex_);
        if (control_changed_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) return;
    }
    {
        std::lock_guard lock(control_mutex_);
        listening_ = true;
    }
    control_changed_.notify_all();
    note("listening again on " + options_.host + ":" + std::to_string(port_));
}

void PsxSimServer::reap_finished_sessions() {
    std::vector<Session> finished;
    {
        std::lock_guard lock(clients_mutex_);
        // partition moves the finished sessions to the back. Their threads are joined after the
        // lock is released, and each has already set done as its final step.
        auto it = std::partition(sessions_.begin(), sessions_.end(), [](const Session& s) { return !*s.done; });
        std::move(it, sessions_.end(), std::back_inserter(finished));
        sessions_.erase(it, sessions_.end());
    }
    for (auto& s : finished) s.thread.join();
}

// --- connection threads ----------------------------------------------------------------

void PsxSimServer::session_loop(const std::shared_ptr<Client>& client, const std::shared_ptr<std::atomic<bool>>& done) {
    set_current_thread_name("psx-sim c" + std::to_string(client->id));
    configure_client_socket(client->fd);
    note("c" + std::to_string(client->id) + " connected from " + client->peer);
    {
        // model_mutex_ is held across registration and the announcement. No publish can slip
        // between them, so the client sees the full screens and then every later change in order.
        // The lock order is model first, then clients.
        std::lock_guard model_lock(model_mutex_);
        {
            std::lock_guard lock(clients_mutex_);
            clients_.push_back(client);
            ++total_connections_;
        }
        // A failed announcement shuts the socket, so the next receive returns 0 or less and the
        // session ends normally.
        if (!send_all(client->fd, announcement_locked())) client->shut();
    }
    clients_changed_.notify_all();

    LineSplitter splitter;
    char buffer[4096];
    for (;;) {
        // A closed peer, an error or a shutdown from another thread all return 0 or less and end
        // the loop.
        const long n = receive_some(client->fd, buffer, sizeof buffer);
        if (n <= 0) break;
        // One time stamp is taken per read and shared by every line that read completes.
        const auto now = Clock::now();
        auto result = splitter.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (result.discarded_bytes > 0)
            note("c" + std::to_string(client->id) + " ! discarded " + std::to_string(result.discarded_bytes) +
                 " bytes without a line end");
        for (const auto& line : result.lines) handle_line(*client, line, now);
    }
    {
        // Once removed from clients_, broadcasts stop writing to this client. Its Session stays in
        // sessions_ until the accept thread reaps it.
        std::lock_guard lock(clients_mutex_);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    }
    clients_changed_.notify_all();
    // The shut is still needed when the peer closed first: it marks the client closed for any
    // broadcast holding a snapshot.
    client->shut();
    note("c" + std::to_string(client->id) + " disconnected");
    *done = true;
}

void PsxSimServer::handle_line(Client& client, const std::string& line, Clock::time_point now) {
    // Every line is logged before parsing, including ones that are then ignored.
    const std::string tag = "c" + std::to_string(client.id);
    note(tag + " > " + line);
    ReceivedLine entry{now, client.id, line, false};
    const ParsedLine parsed = parse_client_line(line);
    switch (parsed.kind) {
        case ParsedLine::Kind::ClientName: {
            std::lock_guard lock(clients_mutex_);
            // A second clientName line replaces the first for the same client id.
            client_names_[client.id] = parsed.value;
            entry.understood = true;
            break;
        }
        case ParsedLine::Kind::Key: {
            std::lock_guard lock(model_mutex_);
            // press returns false for a code that CDU does not take. Only then is the "no key has
            // code" text set by the parser reported.
            entry.understood = cdus_[parsed.cdu].press(parsed.code, now);
            if (entry.understood) publish_cdu_locked(parsed.cdu);
            break;
        }
        case ParsedLine::Kind::Other:
        case ParsedLine::Kind::Malformed:
            break;
    }
    if (!entry.understood) note(tag + " ! ignored: " + parsed.problem);
    // The entry is added after the key's effect has been published. A test that waits for the line
    // can therefore read the new screen at once.
    received_.add(std::move(entry));
}

// --- publishing ------------------------------------------------------------------------

void PsxSimServer::publish_cdu_locked(std::size_t cdu) {
    // Each rendered row is compared with the last value sent, and only changed rows and a changed
    // light word go into one payload. For example, if only row 13's text changes, the payload is a
    // single Qs line. With no change the payload is empty and nothing is sent.
    const CduScreen screen = cdus_[cdu].render();
    std::string payload;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        std::string text = screen.text_row(row);
        if (text != text_rows_[cdu][row]) {
            payload += text_line(cdu, row, text);
            text_rows_[cdu][row] = std::move(text);
        }
        std::string colours = screen.colour_row(row);
        if (colours != colour_rows_[cdu][row]) {
            payload += colour_line(cdu, row, colours);
            colour_rows_[cdu][row] = std::move(colours);
        }
    }
    const int lights = cdus_[cdu].light_word();
    if (lights != lights_[cdu]) {
        lights_[cdu] = lights;
        payload += variable_line("Qi", CDU_CONFIGS[cdu].lights_qi, std::to_string(lights));
    }
    broadcast_locked(payload);
}

// The caller holds model_mutex_, which orders all writes to clients. The client list is copied so
// that sends, which may block, do not hold clients_mutex_.
void PsxSimServer::broadcast_locked(const std::string& payload) {
    if (payload.empty()) return;
    std::vector<std::shared_ptr<Client>> clients;
    {
        std::lock_guard lock(clients_mutex_);
        clients = clients_;
    }
    if (options_.log_sent_lines) {
        std::size_t start = 0;
        for (std::size_t lf; (lf = payload.find('\n', start)) != std::string::npos; start = lf + 1)
            note("all < " + payload.substr(start, lf - start));
    }
    for (const auto& c : clients) {
        if (c->closed) continue;
        // A client whose send fails is shut and skipped. Its session thread then removes it from
        // clients_.
        if (!send_all(c->fd, payload)) {
            note("c" + std::to_string(c->id) + " ! send failed, closing the connection");
            c->shut();
        }
    }
}

// The order is Qi248, the three blank words, the three light words, and then for each CDU its 14
// text rows followed by its 14 colour rows, all from the published values.
std::string PsxSimServer::announcement_locked() const {
    std::string out = variable_line("Qi", 248, std::to_string(qi248_));
    for (std::size_t i = 0; i < CDU_CONFIGS.size(); ++i)
        out += variable_line("Qi", CDU_CONFIGS[i].blank_qi, std::to_string(blank_[i]));
    for (std::size_t i = 0; i < CDU_CONFIGS.size(); ++i)
        out += variable_line("Qi", CDU_CONFIGS[i].lights_qi, std::to_string(lights_[i]));
    for (std::size_t i = 0; i < CDU_CONFIGS.size(); ++i) {
        for (int row = 0; row < SCREEN_ROWS; ++row) out += text_line(i, row, text_rows_[i][row]);
        for (int row = 0; row < SCREEN_ROWS; ++row) out += colour_line(i, row, colour_rows_[i][row]);
    }
    return out;
}

void PsxSimServer::note(const std::string& text) {
    // With no sink set, nothing is formatted.
    if (!options_.log_sink) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    char stamp[32];
    // "%9.3f" pads the seconds since construction to nine characters, so 1.234 s gives "[
    // 1.234] ".
    std::snprintf(stamp, sizeof stamp, "[%9.3f] ", seconds);
    std::lock_guard lock(sink_mutex_);
    options_.log_sink(stamp + text);
}

// --- scripting -------------------------------------------------------------------------

void PsxSimServer::send_lines(const std::vector<std::string>& lines) {
    std::string payload;
    for (const auto& line : lines) {
        payload += line;
        // An empty entry becomes a bare "\n". A line that already ends in LF is sent unchanged.
        if (line.empty() || line.back() != '\n') payload += '\n';
    }
    // Taken so scripted lines are never interleaved with a CDU publish on the wire.
    std::lock_guard lock(model_mutex_);
    broadcast_locked(payload);
}

void PsxSimServer::send_raw(const std::string& bytes) {
    std::lock_guard lock(model_mutex_);
    broadcast_locked(bytes);
}

void PsxSimServer::drop_connections() {
    std::vector<std::shared_ptr<Client>> clients;
    {
        std::lock_guard lock(clients_mutex_);
        clients = clients_;
        // Sessions are added as well as clients_, so a connection that is accepted but not yet
        // announced is closed too.
        for (const auto& s : sessions_) clients.push_back(s.client);
    }
    for (const auto& c : clients) c->shut();
}

// Does nothing before start or once stopping. Otherwise it waits up to 5 s for down_episodes_ to
// pass the value seen here, which go_down raises just after closing the listener.
void PsxSimServer::go_down_for(std::chrono::duration<double> how_long) {
    std::unique_lock lock(control_mutex_);
    if (!started_flag_ || stopping_) return;
    const auto episode = down_episodes_;
    down_request_ = how_long;
    // The lock is released across the wake, so the accept thread can take the request while this
    // call is still running.
    lock.unlock();
    waker_.wake();
    lock.lock();
    control_changed_.wait_for(lock, std::chrono::seconds(5), [&] { return stopping_ || down_episodes_ > episode; });
}

bool PsxSimServer::is_listening() const {
    std::lock_guard lock(control_mutex_);
    return listening_;
}

bool PsxSimServer::wait_until_listening(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(control_mutex_);
    // Returns true at once if the server is already listening.
    return control_changed_.wait_for(lock, timeout, [this] { return listening_; });
}

void PsxSimServer::set_qi248(std::uint32_t word) {
    std::lock_guard lock(model_mutex_);
    qi248_ = word;
    // The stored word also goes into every later announcement.
    broadcast_locked(variable_line("Qi", 248, std::to_string(word)));
}

void PsxSimServer::set_blank(char cdu, int value) {
    const std::size_t i = cdu_index(cdu);
    std::lock_guard lock(model_mutex_);
    blank_[i] = value;
    broadcast_locked(variable_line("Qi", CDU_CONFIGS[i].blank_qi, std::to_string(value)));
}

void PsxSimServer::set_light_word(char cdu, int word) {
    const std::size_t i = cdu_index(cdu);
    std::lock_guard lock(model_mutex_);
    // The model and lights_ get the same word, so the next publish_cdu_locked finds no difference
    // and does not send it again.
    cdus_[i].set_light_word(word);
    lights_[i] = word;
    broadcast_locked(variable_line("Qi", CDU_CONFIGS[i].lights_qi, std::to_string(word)));
}

void PsxSimServer::set_row(char cdu, int row, const std::string& text, const std::optional<std::string>& colours) {
    const std::size_t i = cdu_index(cdu);
    check_row(row);
    std::lock_guard lock(model_mutex_);
    std::string payload = text_line(i, row, text);
    // The given value becomes the published value, so the next publish resends that row only if
    // its rendering differs from it. Colours are left as they were when none are given.
    text_rows_[i][row] = text;
    if (colours) {
        payload += colour_line(i, row, *colours);
        colour_rows_[i][row] = *colours;
    }
    broadcast_locked(payload);
}

bool PsxSimServer::press_key(char cdu, int code) {
    const std::size_t i = cdu_index(cdu);
    std::lock_guard lock(model_mutex_);
    // A code the model rejects publishes nothing and returns false.
    if (!cdus_[i].press(code, Clock::now())) return false;
    publish_cdu_locked(i);
    return true;
}

// --- observation -----------------------------------------------------------------------

std::optional<ReceivedLine> PsxSimServer::wait_for_line(const LinePredicate& match, std::chrono::milliseconds timeout,
                                                        std::size_t from_index) const {
    return received_.wait_for(match, timeout, from_index);
}

std::optional<ReceivedLine> PsxSimServer::wait_for_line(const std::string& regex, std::chrono::milliseconds timeout,
                                                        std::size_t from_index) const {
    // The pattern is compiled on every call. An invalid pattern makes the std::regex constructor
    // throw std::regex_error.
    const std::regex re(regex);
    return received_.wait_for([&re](const ReceivedLine& l) { return std::regex_search(l.line, re); }, timeout,
                              from_index);
}

int PsxSimServer::client_count() const {
    std::lock_guard lock(clients_mutex_);
    return static_cast<int>(clients_.size());
}

int PsxSimServer::total_connections() const {
    std::lock_guard lock(clients_mutex_);
    return total_connections_;
}

bool PsxSimServer::wait_for_client_count(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(clients_mutex_);
    // The wait needs exactly count clients and returns true at once if that already holds.
    // wait_for_connections instead needs at least total connections.
    return clients_changed_.wait_for(lock, timeout, [&] { return static_cast<int>(clients_.size()) == count; });
}

bool PsxSimServer::wait_for_connections(int total, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(clients_mutex_);
    return clients_changed_.wait_for(lock, timeout, [&] { return total_connections_ >= total; });
}

std::optional<std::string> PsxSimServer::client_name(int client_id) const {
    std::lock_guard lock(clients_mutex_);
    const auto it = client_names_.find(client_id);
    if (it == client_names_.end()) return std::nullopt;
    return it->second;
}

std::string PsxSimServer::text_row(char cdu, int row) const {
    const std::size_t i = cdu_index(cdu);
    check_row(row);
    std::lock_guard lock(model_mutex_);
    return text_rows_[i][row];
}

std::string PsxSimServer::colour_row(char cdu, int row) const {
    const std::size_t i = cdu_index(cdu);
    check_row(row);
    std::lock_guard lock(model_mutex_);
    return colour_rows_[i][row];
}

std::string PsxSimServer::scratchpad(char cdu) const {
    // The first 24 characters are the text without its size marks. When all of them are blanks,
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the result is empty.
    std::string text = text_row(cdu, SCRATCHPAD_ROW).substr(0, SCREEN_COLUMNS);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string PsxSimServer::page_title(char cdu) const {
    const std::size_t i = cdu_index(cdu);
    std::lock_guard lock(model_mutex_);
    // Read from the model, not from the published rows, so a set_row override does not change it.
    return cdus_[i].title();
}

int PsxSimServer::light_word(char cdu) const {
    const std::size_t i = cdu_index(cdu);
    std::lock_guard lock(model_mutex_);
    return lights_[i];
}

int PsxSimServer::blank(char cdu) const {
    const std::size_t i = cdu_index(cdu);
    std::lock_guard lock(model_mutex_);
    return blank_[i];
}

std::uint32_t PsxSimServer::qi248() const {
    std::lock_guard lock(model_mutex_);
    return qi248_;
}

}  // namespace torvane::psx_sim
