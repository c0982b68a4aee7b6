// SPDX-License-Identifier: MIT
#pragma once
// The listening side shared by the panel's servers: one Unix stream socket, one accept
// thread, one thread per connection running the owner's handler. The owner calls start
// and stop; `mutex_` guards connections_ and stopping_.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "wire/unix_socket.hpp"

namespace torvane::vpanel {

class UnixSocketServer {
public:
    // Runs on the connection's own thread until the peer leaves or stop shuts the socket;
    // the server closes fd afterwards. `wake` is readable once stop has begun.
    using Handler = std::function<void(int fd, const WakePipe& wake)>;

    UnixSocketServer(std::string socket_path, Handler serve);
    ~UnixSocketServer();
    UnixSocketServer(const UnixSocketServer&) = delete;
    UnixSocketServer& operator=(const UnixSocketServer&) = delete;

    // Starts listening; false with `error` set when the socket cannot be made.
    bool start(std::string& error);
    // Stops accepting, shuts every connection's socket, then calls `after_shutdown` so the
    // owner can release handlers blocked elsewhere (not on the socket) before they are
    // joined; finally closes and removes the socket file. Later calls do nothing.
    void stop(const std::function<void()>& after_shutdown = {});

    bool listening() const { return listen_fd_ >= 0; }
    const WakePipe& wake() const { return wake_; }
    const std::string& socket_path() const { return path_; }

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void accept_loop();
    void reap_finished();

    std::string path_;
    Handler serve_;
    int listen_fd_ = -1;
    WakePipe wake_;
    std::thread accept_thread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    bool stopping_ = false;
};

}  // namespace torvane::vpanel
