// SPDX-License-Identifier: MIT
#pragma once
// A small PSX-like TCP server on 127.0.0.1 for tests that play the simulator: it accepts one
// client at a time, records every received line with its arrival time and connection
// number, and sends bytes, drops the client, stops and resumes listening on request.
// All socket work, closing included, happens on the server's own thread, which sleeps in
// poll until a socket or its wake pipe is ready; the test thread posts commands.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace torvane::testing {

class PsxTestServer {
public:
    struct Line {
        std::string text;  // without the LF
        int connection;    // 1 for the first accepted connection, then 2, ...
        std::chrono::steady_clock::time_point at;
    };

    // backlog 0 with accept_clients false gives a listener whose queue fills at once.
    explicit PsxTestServer(bool accept_clients = true, int backlog = 16);
    ~PsxTestServer();
    PsxTestServer(const PsxTestServer&) = delete;
    PsxTestServer& operator=(const PsxTestServer&) = delete;

    int port() const { return port_; }

    void send(std::string_view bytes);  // to the current client, if any
    // A descriptor of its own on the current client (the caller closes it), -1 without one:
    // a writer that floods through it never blocks the server's thread while the socket is
    // full, so the receiving side keeps its arrival times.
    int duplicate_connection();
    void drop_client();
    void stop_listening();  // also drops the client; connects are refused from now on
    void listen_again();    // on the same port

    int connections() const;
    bool client_connected() const;
    std::vector<Line> lines() const;
    std::vector<std::string> texts(int connection = 0) const;  // 0: all connections
    bool wait_for(const std::function<bool(const std::vector<Line>&)>& pred, std::chrono::milliseconds timeout) const;
    bool wait_for_lines(std::size_t count, std::chrono::milliseconds timeout) const;
    // At least count connections accepted and a client connected now.
    bool wait_for_connections(int count, std::chrono::milliseconds timeout) const;

private:
    void run();
    void post(std::function<void()> command);  // runs on the server thread, waits for it
    void wake();
    void open_listener(int wanted_port);
    void close_client();
    void receive();

    int backlog_;
    bool accept_clients_;
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    int wake_pipe_[2] = {-1, -1};
    std::string partial_;

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::deque<std::function<void()>> commands_;
    std::uint64_t commands_done_ = 0;
    std::uint64_t commands_posted_ = 0;
    std::vector<Line> lines_;
    int connections_ = 0;
    bool client_up_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace torvane::testing
