#include "core/control_server.hpp"

#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "core/control_commands.hpp"

namespace torvane::vpanel {

namespace {
constexpr std::size_t MAX_LINE = 4096;

// Reads one line from fd (without its end); false at end of input or when woken.
bool read_line(int fd, int wake_fd, std::string& buffer, std::string& line) {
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
    out += reply.ok ? "ok\n" : "error: " + reply.error + "\n";
    return out;
}

ControlServer::ControlServer(ControlCommands& commands, std::string socket_path)
    : commands_(commands), path_(std::move(socket_path)) {}

ControlServer::~ControlServer() { stop(); }

bool ControlServer::start(std::string& error) {
    listen_fd_ = listen_unix(path_, error);
    if (listen_fd_ < 0) return false;
    accept_thread_ = std::thread([this] { accept_loop(); });
    return true;
}

void ControlServer::start_stdin() {
    stdin_thread_ = std::thread([this] { stdin_loop(); });
}

void ControlServer::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.wake();
    if (accept_thread_.joinable()) accept_thread_.join();
    if (stdin_thread_.joinable()) stdin_thread_.join();
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) shutdown_fd(c->fd);
        connections.swap(connections_);
    }
    for (auto& c : connections) {
        c->thread.join();
        close_fd(c->fd);
    }
    if (listen_fd_ >= 0) {
        close_fd(listen_fd_);
        ::unlink(path_.c_str());
        listen_fd_ = -1;
    }
}

void ControlServer::reap_finished() {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            close_fd((*it)->fd);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void ControlServer::accept_loop() {
    while (wait_readable(listen_fd_, wake_.read_fd)) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        reap_finished();
        std::lock_guard lock(mutex_);
        if (stopping_) {
            close_fd(fd);
            return;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        Connection& ref = *c;
        connections_.push_back(std::move(c));
        ref.thread = std::thread([this, &ref] { serve(ref); });
    }
}

void ControlServer::serve(Connection& c) {
    std::string buffer, line;
    while (read_line(c.fd, wake_.read_fd, buffer, line)) {
        std::string out = format_reply(commands_.execute(line));
        if (!send_all(c.fd, out.data(), out.size())) break;
    }
    c.done = true;
}

void ControlServer::stdin_loop() {
    std::string buffer, line;
    while (read_line(STDIN_FILENO, wake_.read_fd, buffer, line)) {
        std::string out = format_reply(commands_.execute(line));
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace torvane::vpanel
