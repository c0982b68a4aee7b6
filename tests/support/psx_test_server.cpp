// SPDX-License-Identifier: MIT
#include "psx_test_server.hpp"

#include "close_on_exec.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace torvane::testing {

PsxTestServer::PsxTestServer(bool accept_clients, int backlog) : backlog_(backlog), accept_clients_(accept_clients) {
    // The pipe and listener exist before the thread starts, so run() never sees them unset. Port 0
    // lets the system choose the port that port() then reports.
    if (!pipe_close_on_exec(wake_pipe_, true)) throw std::runtime_error("test server: pipe failed");
    open_listener(0);
    thread_ = std::thread([this] { run(); });
}

PsxTestServer::~PsxTestServer() {
    {
        std::lock_guard lk(m_);
        // quit_ is set under m_ and the thread is woken out of poll. It returns at the top of its
        // loop, and the descriptors are closed only after join, because until then the thread uses
        // them.
        quit_ = true;
    }
    wake();
    thread_.join();
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
    ::close(wake_pipe_[0]);
    ::close(wake_pipe_[1]);
}

void PsxTestServer::wake() {
    // The byte's value is irrelevant: it only makes poll return, and run() drains the pipe.
    const char c = 'x';
    (void)!::write(wake_pipe_[1], &c, 1);
}

void PsxTestServer::open_listener(int wanted_port) {
    const int fd = socket_close_on_exec(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("test server: socket failed");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(wanted_port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        // errno is saved because close may overwrite it.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error(std::string("test server: bind failed: ") + std::strerror(err));
    }
    if (::listen(fd, backlog_) < 0) {
        ::close(fd);
        throw std::runtime_error("test server: listen failed");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    listener_ = fd;
    // port_ is set only on the first bind, so listen_again keeps reusing that port.
    if (wanted_port == 0) port_ = ntohs(a.sin_port);
}

void PsxTestServer::close_client() {
    if (client_ >= 0) {
        ::shutdown(client_, SHUT_RDWR);
        ::close(client_);
        client_ = -1;
    }
    // Dropping the unfinished line keeps a dropped client's half line from being glued onto the
    // next client's first line.
    partial_.clear();
    // client_up_ is guarded because the test thread reads it; client_ and partial_ are touched
    // only on the server thread.
    std::lock_guard lk(m_);
    client_up_ = false;
}

void PsxTestServer::post(std::function<void()> command) {
    std::unique_lock lk(m_);
    commands_.push_back(std::move(command));
    // Commands run in posted order and commands_done_ grows after each one, so reaching this
    // number means this command has finished. That is why commands may capture the caller's locals
    // by reference. Calling post from the server thread would wait forever.
    const std::uint64_t mine = ++commands_posted_;
    wake();
    cv_.wait(lk, [&] { return commands_done_ >= mine; });
}

void PsxTestServer::run() {
    for (;;) {
        std::deque<std::function<void()>> todo;
        {
            std::lock_guard lk(m_);
            if (quit_) return;
            // All queued commands are taken at once and run without m_, so a command may lock m_
            // itself, as close_client does.
            todo.swap(commands_);
        }
        for (auto& c : todo) {
            c();
            std::lock_guard lk(m_);
            ++commands_done_;
            cv_.notify_all();
        }
        pollfd fds[3];
        nfds_t n = 0;
        // The wake pipe is always at index 0. When the listener is absent or not accepting,
        // listener_index equals client_index: with accept_clients false and a client, n is 2 and
        // both indices are 1.
        fds[n++] = {wake_pipe_[0], POLLIN, 0};
        const nfds_t listener_index = n;
        if (listener_ >= 0 && accept_clients_) fds[n++] = {listener_, POLLIN, 0};
        const nfds_t client_index = n;
        if (client_ >= 0) fds[n++] = {client_, POLLIN, 0};
        // With no time-out, poll sleeps until a socket or the pipe is ready; an interrupted poll
        // starts the loop again.
        if (::poll(fds, n, -1) < 0) continue;  // EINTR
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake_pipe_[0], drain, sizeof drain) > 0) {
            }
        }
        if (listener_index < client_index && (fds[listener_index].revents & POLLIN)) {
            const int c = accept_close_on_exec(listener_);
            if (c >= 0) {
                // A new client replaces the current one, so there is only ever one client.
                close_client();
                const int one = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#if defined(SO_TIMESTAMP)
                // Arrival times from the kernel, so a late wake-up of this thread does not
                // shorten the measured gap between two lines.
                ::setsockopt(c, SOL_SOCKET, SO_TIMESTAMP, &one, sizeof one);
#endif
                client_ = c;
                std::lock_guard lk(m_);
                ++connections_;
                client_up_ = true;
                cv_.notify_all();
            }
            // Skips the client check, whose poll entry belonged to the client just closed.
            continue;  // the new client is polled on the next pass
        }
        // A hang-up or error also goes to receive, where recvmsg returns 0 or -1 and the client is
        // closed.
        if (client_index < n && (fds[client_index].revents & (POLLIN | POLLHUP | POLLERR))) receive();
    }
}

void PsxTestServer::receive() {
    char buf[4096];
    iovec io{buf, sizeof buf};
    // Aligned for cmsghdr so the timestamp message can be read in place.
    alignas(cmsghdr) char control[256];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(client_, &msg, 0);
    auto now = std::chrono::steady_clock::now();
#if defined(SO_TIMESTAMP)
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP) {
            timeval tv{};
            std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
            const auto kernel = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec)));
            const auto age = std::chrono::system_clock::now() - kernel;
            // The arrival is moved back by the kernel stamp's age on the system clock. An age
            // outside (0, 1 s), as after a clock jump, is ignored. A stamp 3 ms old moves now back
            // 3 ms.
            if (age > std::chrono::system_clock::duration::zero() && age < std::chrono::seconds(1))
                now -= std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
        }
    }
#endif
    if (got <= 0) {
        // End of stream or an error; close_client also discards any unfinished line.
        close_client();
        return;
    }
    partial_.append(buf, static_cast<std::size_t>(got));
    std::lock_guard lk(m_);
    std::size_t lf;
    // Every complete line is cut off without its LF and given the same arrival time and connection
    // number; "a\nb\nc" stores "a" and "b" and keeps "c" for the next read.
    while ((lf = partial_.find('\n')) != std::string::npos) {
        lines_.push_back({partial_.substr(0, lf), connections_, now});
        partial_.erase(0, lf + 1);
    }
    cv_.notify_all();
}

void PsxTestServer::send(std::string_view bytes) {
    std::string copy(bytes);
    post([this, copy] {
        if (client_ < 0) return;
        std::size_t done = 0;
        while (done < copy.size()) {
            // MSG_NOSIGNAL turns writing to a closed peer into an error instead of SIGPIPE. On an
            // error or a zero-byte send the rest is silently dropped.
            const ssize_t n = ::send(client_, copy.data() + done, copy.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    });
}

int PsxTestServer::duplicate_connection() {
    int fd = -1;
    post([this, &fd] {
        // The duplicate is made on the server thread, which owns client_. fd stays -1 without a
        // client or when fcntl fails.
        if (client_ >= 0) fd = ::fcntl(client_, F_DUPFD_CLOEXEC, 0);
    });
    return fd;
}

void PsxTestServer::drop_client() {
    post([this] { close_client(); });
}

void PsxTestServer::stop_listening() {
    post([this] {
        close_client();
        if (listener_ >= 0) ::close(listener_);
        // Setting -1 also drops the listener from the next poll set.
        listener_ = -1;
    });
}

void PsxTestServer::listen_again() {
    std::string error;
    post([this, &error] {
        // The port was ours a moment ago; the system may hold it a little longer.
        for (int attempt = 0;; ++attempt) {
            try {
                open_listener(port_);
                return;
            } catch (const std::exception& e) {
                if (attempt == 100) {
                    error = e.what();
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    if (!error.empty()) throw std::runtime_error(error);
}

int PsxTestServer::connections() const {
    std::lock_guard lk(m_);
    return connections_;
}

bool PsxTestServer::client_connected() const {
    std::lock_guard lk(m_);
    return client_up_;
}

std::vector<PsxTestServer::Line> PsxTestServer::lines() const {
    std::lock_guard lk(m_);
    return lines_;
}

std::vector<std::string> PsxTestServer::texts(int connection) const {
    std::lock_guard lk(m_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (connection == 0 || l.connection == connection) out.push_back(l.text);
    return out;
}

bool PsxTestServer::wait_for(const std::function<bool(const std::vector<Line>&)>& pred,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock lk(m_);
    // pred runs with m_ held, so it must not call the server's methods.
    return cv_.wait_for(lk, timeout, [&] { return pred(lines_); });
}

bool PsxTestServer::wait_for_lines(std::size_t count, std::chrono::milliseconds timeout) const {
    return wait_for([count](const std::vector<Line>& lines) { return lines.size() >= count; }, timeout);
}

bool PsxTestServer::wait_for_connections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lk(m_);
    // Both conditions are needed: after the latest client is dropped, connections_ still counts it
    // but client_up_ is false.
    return cv_.wait_for(lk, timeout, [&] { return connections_ >= count && client_up_; });
}

}  // namespace torvane::testing
