#pragma once
// Text control of the panel over a Unix stream socket, and from standard input.
// A request is one line; the answer is its output lines, then "ok" or "error: TEXT".
// One thread accepts, one per connection, one for standard input; `mutex_` guards
// connections_ and stopping_.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "wire/unix_socket.hpp"

namespace torvane::vpanel {

class ControlCommands;

class ControlServer {
public:
    ControlServer(ControlCommands& commands, std::string socket_path);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    bool start(std::string& error);
    // Also answers commands typed on standard input, on standard output.
    void start_stdin();
    void stop();
    const std::string& socket_path() const { return path_; }

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void accept_loop();
    void serve(Connection& c);
    void stdin_loop();
    void reap_finished();

    ControlCommands& commands_;
    std::string path_;
    int listen_fd_ = -1;
    WakePipe wake_;
    std::thread accept_thread_;
    std::thread stdin_thread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    bool stopping_ = false;
};

// "line\n" for each output line, then "ok\n" or "error: TEXT\n".
std::string format_reply(const struct ControlReply& reply);

}  // namespace torvane::vpanel
