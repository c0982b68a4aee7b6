// SPDX-License-Identifier: MIT
#include "core/control_server.hpp"

#include <cstdio>
#include <unistd.h>

#include "core/control_commands.hpp"

namespace torvane::vpanel {

namespace {
// A buffer that grows past this many bytes without a newline is thrown away, so an overlong line
// cannot grow it without bound.
constexpr std::size_t MAX_LINE = 4096;

// Reads one line from fd (without its end); false at end of input or when woken.
bool read_line(int fd, int wake_fd, std::string& buffer, std::string& line) {
    // Lines already in the buffer are returned before any new read, so several lines from one read
    // are answered in turn. A read of zero (end of input) or an error ends input, and a last line
    // without a newline is then dropped.
    for (;;) {
        std::size_t nl = buffer.find('\n');
        if (nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        if (buffer.size() > MAX_LINE) buffer.clear();
        if (!wait_readable(fd, wake_fd)) return false;
        char chunk[512];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}
}  // namespace

std::string format_reply(const ControlReply& reply) {
    std::string out;
    for (const std::string& l : reply.lines) out += l + "\n";
    // A failed reply ends in "error: TEXT" and a successful one in "ok", after any output lines.
    out += reply.ok ? "ok\n" : "error: " + reply.error + "\n";
    return out;
}

ControlServer::ControlServer(ControlCommands& commands, std::string socket_path)
    : commands_(commands),
      server_(std::move(socket_path), [this](int fd, const WakePipe& wake) { serve(fd, wake); }) {}

ControlServer::~ControlServer() { stop(); }

bool ControlServer::start(std::string& error) { return server_.start(error); }

void ControlServer::start_stdin() {
    stdin_thread_ = std::thread([this] { stdin_loop(); });
}

void ControlServer::stop() {
    // Standard input waits on the server's wake pipe too, so it returns once stop begins.
    server_.stop([this] {
        if (stdin_thread_.joinable()) stdin_thread_.join();
    });
}

// Serves one connection until the client closes it, the server is woken to stop, or a reply cannot
// be sent.
void ControlServer::serve(int fd, const WakePipe& wake) {
    std::string buffer, line;
    while (read_line(fd, wake.read_fd, buffer, line)) {
        std::string out = format_reply(commands_.execute(line));
        if (!send_all(fd, out.data(), out.size())) break;
    }
}

void ControlServer::stdin_loop() {
    std::string buffer, line;
    while (read_line(STDIN_FILENO, server_.wake().read_fd, buffer, line)) {
        std::string out = format_reply(commands_.execute(line));
        // The flush makes each reply appear at once, even when standard output is a pipe.
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace torvane::vpanel
