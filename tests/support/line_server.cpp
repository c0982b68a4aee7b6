/*
 * Runs a one-connection TCP line server whose background thread does all listening, accepting,
 * reading and closing of descriptors. Public calls that change state set flags under m_ or shut
 * the socket down, then write a byte to the wake pipe so the thread acts on it in its next pass.
 * Each pass copies the listener and client descriptors under the lock, polls them outside it for
 * up to 50 ms, and then drains the pipe, accepts a connection that replaces the current one, or
 * splits received bytes into lines. cv_ is notified on each listen, close, accept and batch of
 * lines, which is what the waits, go_down and resume block on.
 */
#include "line_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace torvane::testing {

LineServer::LineServer(std::uint16_t port) : port_(port) {
    // The pipe exists before the thread starts, so a wake byte written at any time is seen by its
    // poll.
    if (pipe(wake_pipe_) != 0) throw std::runtime_error("pipe failed");
    // The constructor listens before the thread starts, so port() is final once it returns and a
    // bind failure throws here.
    listen_now();
    thread_ = std::thread([this] { accept_loop(); });
}

LineServer::~LineServer() {
    {
        std::lock_guard lk(m_);
        // Set under the lock so the loop's check at the top of its next pass sees it; the wake
        // byte cuts a pending poll short.
        stopping_ = true;
    }
    const char c = 'x';
    (void)!write(wake_pipe_[1], &c, 1);
    // Descriptors are closed only after the join, when no poll can still be using them.
    thread_.join();
    std::lock_guard lk(m_);
    if (client_fd_ >= 0) close(client_fd_);
    if (listen_fd_ >= 0) close(listen_fd_);
    close(wake_pipe_[0]);
    close(wake_pipe_[1]);
}

void LineServer::listen_now() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    // Lets resume() bind the same port again while connections of the old listener linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    // With port 0 the system picks a port; storing it in port_ makes every later listen_now after
    // resume() bind that same port.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen_fd_ = fd;
}

void LineServer::accept_loop() {
    // Bytes after the last line feed wait here for the rest of their line; cleared on accept so a
    // partial line never spans two connections.
    std::string pending;
    for (;;) {
        int lfd, cfd;
        {
            std::lock_guard lk(m_);
            if (stopping_) return;
            if (down_ && listen_fd_ >= 0) {
                close(listen_fd_);
                listen_fd_ = -1;
                cv_.notify_all();
            } else if (!down_ && listen_fd_ < 0) {
                try {
                    listen_now();
                    cv_.notify_all();
                } catch (const std::exception&) {
                    // The port is briefly taken by someone else: try again on the next pass.
                }
            }
            // Copies taken under the lock: the poll below runs without it, so send and the getters
            // never wait out its 50 ms.
            lfd = listen_fd_;
            cfd = client_fd_;
        }
        pollfd fds[3] = {{wake_pipe_[0], POLLIN, 0}, {lfd, POLLIN, 0}, {cfd, POLLIN, 0}};
        const int nfds = cfd >= 0 ? 3 : 2;
        if (lfd < 0) fds[1].fd = -1;
        // EINTR just starts another pass; any other poll error ends the thread.
        if (poll(fds, nfds, 50) < 0 && errno != EINTR) return;
        // A wake takes priority: the pass drains up to 16 bytes and starts over to re-read the
        // flags.
        if (fds[0].revents & POLLIN) {
            char buf[16];
            (void)!read(wake_pipe_[0], buf, sizeof buf);
            continue;
        }
        if (lfd >= 0 && (fds[1].revents & POLLIN)) {
            int fd = accept(lfd, nullptr, nullptr);
            if (fd >= 0) {
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                std::lock_guard lk(m_);
                if (client_fd_ >= 0) close(client_fd_);
                client_fd_ = fd;
                // Counted before the lines are tagged, so lines of the first connection carry 1.
                ++connection_count_;
                pending.clear();
                cv_.notify_all();
            }
            continue;
        }
        // POLLHUP and POLLERR are included so a shut-down or failed socket is read too, where recv
        // then returns 0 or -1 and the connection is closed.
        if (cfd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            const ssize_t n = recv(cfd, buf, sizeof buf, 0);
            // The arrival time is taken before locking, so a thread holding m_ cannot delay the
            // timestamp.
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lk(m_);
            if (n <= 0) {
                if (client_fd_ == cfd) {
                    close(cfd);
                    client_fd_ = -1;
                }
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            std::size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                // Example: pending "a\nb" yields line "a" and leaves "b" waiting.
                lines_.push_back({pending.substr(0, nl), now, connection_count_});
                pending.erase(0, nl + 1);
            }
            cv_.notify_all();
        }
    }
}

bool LineServer::send(const std::string& text) {
    std::lock_guard lk(m_);
    if (client_fd_ < 0) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a short write
    // also returns false.
    return ::send(client_fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

int LineServer::duplicate_connection() const {
    std::lock_guard lk(m_);
    return client_fd_ < 0 ? -1 : fcntl(client_fd_, F_DUPFD_CLOEXEC, 0);
}

// Only the server's own thread closes descriptors, so no call here can race a poll or a
// receive on a descriptor number that the system has already handed out again.
void LineServer::wake() {
    const char c = 'x';
    (void)!write(wake_pipe_[1], &c, 1);
}

void LineServer::drop_connection() {
    std::lock_guard lk(m_);
    // Only shutdown here: the loop's recv then sees the end and closes the descriptor itself.
    if (client_fd_ >= 0) shutdown(client_fd_, SHUT_RDWR);
    wake();
}

void LineServer::go_down() {
    std::unique_lock lk(m_);
    down_ = true;
    if (client_fd_ >= 0) shutdown(client_fd_, SHUT_RDWR);
    wake();
    // The lock is released while waiting, letting the loop close the listener and notify.
    cv_.wait(lk, [this] { return listen_fd_ < 0; });
}

void LineServer::resume() {
    std::unique_lock lk(m_);
    down_ = false;
    wake();
    // If the port is taken, the loop retries each pass and this keeps waiting.
    cv_.wait(lk, [this] { return listen_fd_ >= 0; });
}

std::vector<LineServer::Line> LineServer::lines() const {
    std::lock_guard lk(m_);
    return lines_;
}

std::vector<std::string> LineServer::texts() const {
    std::lock_guard lk(m_);
    std::vector<std::string> out;
    for (const auto& l : lines_) out.push_back(l.text);
    return out;
}

int LineServer::connections() const {
    std::lock_guard lk(m_);
    return connection_count_;
}

bool LineServer::wait_for(const std::function<bool(const std::vector<Line>&)>& pred, std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_);
    // pred runs under m_, at the start and after each notify, so it must not call members that
    // lock m_.
    return cv_.wait_for(lk, timeout, [&] { return pred(lines_); });
}

bool LineServer::wait_for_lines(std::size_t n, std::chrono::milliseconds timeout) {
    return wait_for([n](const std::vector<Line>& l) { return l.size() >= n; }, timeout);
}

bool LineServer::wait_for_connections(int n, std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_);
    return cv_.wait_for(lk, timeout, [&] { return connection_count_ >= n; });
}

}  // namespace torvane::testing
