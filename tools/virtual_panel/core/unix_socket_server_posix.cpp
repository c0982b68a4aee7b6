// SPDX-License-Identifier: MIT
#include "core/unix_socket_server.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::vpanel {

UnixSocketServer::UnixSocketServer(std::string socket_path, Handler serve)
    : path_(std::move(socket_path)), serve_(std::move(serve)) {}

// stop is a no-op after its first call, so an owner that already stopped pays nothing here.
UnixSocketServer::~UnixSocketServer() { stop(); }

bool UnixSocketServer::start(std::string& error) {
    listen_fd_ = listen_unix(path_, error);
    if (listen_fd_ < 0) return false;
    // The accept thread starts only once listen_unix has given a socket, so stop's joinable check
    // covers a failed start.
    accept_thread_ = std::thread([this] { accept_loop(); });
    return true;
}

// Sets stopping_ under the lock first so accept_loop refuses late clients. It then joins the
// accept thread so connections_ no longer grows before it is swapped out. Joins happen outside the
// lock.
void UnixSocketServer::stop(const std::function<void()>& after_shutdown) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.wake();
    if (accept_thread_.joinable()) accept_thread_.join();
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) shutdown_fd(c->fd);
        connections.swap(connections_);
    }
    if (after_shutdown) after_shutdown();
    for (auto& c : connections) {
        c->thread.join();
        close_fd(c->fd);
    }
    if (listen_fd_ >= 0) {
        close_fd(listen_fd_);
        // When loopback_port accepts the path, there is no socket file to unlink.
        if (!loopback_port(path_)) ::unlink(path_.c_str());
        listen_fd_ = -1;
    }
}

// Called on each accept, so that clients that come and go leave no threads behind.
void UnixSocketServer::reap_finished() {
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

void UnixSocketServer::accept_loop() {
    while (wait_readable(listen_fd_, wake_.read_fd)) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is not fatal; the loop waits again.
        if (fd < 0) continue;
        if (loopback_port(path_)) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        // Called before taking the lock because reap_finished locks mutex_ itself, and std::mutex
        // is not recursive.
        reap_finished();
        std::lock_guard lock(mutex_);
        // Once stop has begun no new handler starts; the late client just sees the close.
        if (stopping_) {
            close_fd(fd);
            return;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        // The reference stays valid because the unique_ptr keeps the Connection where it is. The
        // thread is assigned under the lock, and done stays false until serve_ returns, so the
        // reaper never joins an unassigned thread.
        Connection& ref = *c;
        connections_.push_back(std::move(c));
        ref.thread = std::thread([this, &ref] {
            serve_(ref.fd, wake_);
            // The fd is left open here; reap_finished or stop closes it after the join.
            ref.done = true;
        });
    }
}

}  // namespace torvane::vpanel
