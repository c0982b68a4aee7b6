// SPDX-License-Identifier: MIT
#include "tcp_test_client.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::psx_sim::testing {

namespace {
// Implements TcpTestClient with blocking POSIX sockets: connect_to opens a loopback connection,
// send writes every byte, and read_once polls, receives and splits the data into lines. Each wait
// method loops over read_once with the time left to one deadline. Bytes collect in pending_ until
// a '\n' ends a line, which goes to lines_ and, if it holds '=', into values_ under the text
// before the first '='. Once the server closes the connection, closed_ stays set and every wait
// ends.
int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

TcpTestClient::TcpTestClient(std::uint16_t port) : fd_(connect_to(port)) {
    if (fd_ < 0) throw std::runtime_error("connect to port " + std::to_string(port) + " failed");
}

TcpTestClient::~TcpTestClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool TcpTestClient::can_connect(std::uint16_t port) {
    const int fd = connect_to(port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void TcpTestClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE. send may write only part, so the loop sends the rest.
        const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool TcpTestClient::read_once(std::chrono::milliseconds timeout) {
    if (closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout or poll error returns false but leaves the connection open; the caller's loop
    // retries with the time left.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[8192];
    const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
    // 0 is an orderly close by the server and a negative value is an error; both end the
    // connection for all waits.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    // Only the new bytes are searched, so a huge line costs no more than its length.
    std::size_t search_from = pending_.size();
    pending_.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // start marks the first unconsumed byte. For pending_ "Qi86=8\nQs6", Qi86=8 is taken and start
    // moves past its '\n'; "Qs6" stays for the next read.
    for (std::size_t lf; (lf = pending_.find('\n', search_from)) != std::string::npos; start = search_from = lf + 1) {
        std::string line = pending_.substr(start, lf - start);
        // A repeated name overwrites its value, so value() gives the latest; lines without '=' are
        // kept only in lines_.
        if (const auto eq = line.find('='); eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
        lines_.push_back(std::move(line));
    }
    pending_.erase(0, start);
    return true;
}

std::optional<std::size_t> TcpTestClient::wait_for_line(const std::function<bool(const std::string&)>& match,
                                                        std::chrono::milliseconds timeout, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t next = from;
    for (;;) {
        // next carries over between reads, so each line is tested once.
        for (; next < lines_.size(); ++next)
            if (match(lines_[next])) return next;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is recomputed each pass, so the total wait stays within timeout; a closed
        // connection ends it, as no more lines can come.
        if (left <= 0ms || closed_) return std::nullopt;
        read_once(left);
    }
}

bool TcpTestClient::wait_for_value(const std::string& name, const std::string& value, std::chrono::milliseconds timeout,
                                   std::size_t from) {
    const std::string wanted = name + "=" + value;
    return wait_for_line([&](const std::string& l) { return l == wanted; }, timeout, from).has_value();
}

bool TcpTestClient::wait_for_line_count(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (lines_.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || closed_) return false;
        read_once(left);
    }
    return true;
}

bool TcpTestClient::wait_for_close(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!closed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        read_once(left);
    }
    return true;
}

void TcpTestClient::drain_for(std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || closed_) return;
        read_once(left);
    }
}

std::optional<std::string> TcpTestClient::value(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

}  // namespace torvane::psx_sim::testing
