// SPDX-License-Identifier: MIT
#pragma once
// A plain TCP client for the emulator's tests: connects to 127.0.0.1, sends bytes, and
// collects the variable lines it receives. One test thread uses it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::psx_sim::testing {

using namespace std::chrono_literals;

class TcpTestClient {
public:
    explicit TcpTestClient(std::uint16_t port);  // throws std::runtime_error when refused
    ~TcpTestClient();
    TcpTestClient(const TcpTestClient&) = delete;
    TcpTestClient& operator=(const TcpTestClient&) = delete;

    // True when a connection to the port is accepted (the connection is closed again).
    static bool can_connect(std::uint16_t port);

    void send(std::string_view bytes);

    // Reads until some received line (from index `from` on) satisfies the predicate; its index.
    std::optional<std::size_t> wait_for_line(const std::function<bool(const std::string&)>& match,
                                             std::chrono::milliseconds timeout = 5s, std::size_t from = 0);
    // Reads until `name` was received with exactly `value` (at or after line `from`).
    bool wait_for_value(const std::string& name, const std::string& value, std::chrono::milliseconds timeout = 5s,
                        std::size_t from = 0);
    // Reads until at least `count` lines arrived.
    bool wait_for_line_count(std::size_t count, std::chrono::milliseconds timeout = 5s);
    // Reads until the server closes the connection.
    bool wait_for_close(std::chrono::milliseconds timeout = 5s);
    // Reads whatever arrives within the given time.
    void drain_for(std::chrono::milliseconds time);

    const std::vector<std::string>& lines() const { return lines_; }
    // The latest value received for a variable name.
    std::optional<std::string> value(const std::string& name) const;
    bool closed() const { return closed_; }

private:
    // Waits up to `timeout` for data and takes it in; false when nothing came.
    bool read_once(std::chrono::milliseconds timeout);

    int fd_ = -1;
    bool closed_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
    std::map<std::string, std::string> values_;
};

}  // namespace torvane::psx_sim::testing
