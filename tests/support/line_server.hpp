#pragma once
// A bare TCP line server on 127.0.0.1 for tests that play the simulator: records every
// line it receives with its arrival time, sends lines on request, drops connections and
// can refuse connections for a while.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvane::testing {

class LineServer {
public:
    struct Line {
        std::string text;  // without the line feed
        std::chrono::steady_clock::time_point at;
        int connection;  // 1 for the first accepted connection, and so on
    };

    // Listens on an ephemeral port (or the given one).
    explicit LineServer(std::uint16_t port = 0);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    std::uint16_t port() const { return port_; }

    // Sends text to the current connection as it is (add "\n" yourself); false without one.
    bool send(const std::string& text);
    // A descriptor of its own on the current connection (the caller closes it), -1 without
    // one: a writer that floods through it never holds the server's lock while the socket
    // is full, so the receiving side keeps its arrival times.
    int duplicate_connection() const;
    void drop_connection();
    // Stops listening (connects are refused) until resume().
    void go_down();
    void resume();

    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    int connections() const;
    bool wait_for(const std::function<bool(const std::vector<Line>&)>& pred, std::chrono::milliseconds timeout);
    bool wait_for_lines(std::size_t n, std::chrono::milliseconds timeout);
    bool wait_for_connections(int n, std::chrono::milliseconds timeout);

private:
    void listen_now();
    void wake();
    void accept_loop();

    std::uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    int client_fd_ = -1;
    int connection_count_ = 0;
    bool down_ = false;
    bool stopping_ = false;
    std::vector<Line> lines_;
};

}  // namespace torvane::testing
