// SPDX-License-Identifier: MIT
#pragma once
// Text control of the panel over a Unix stream socket, and from standard input.
// A request is one line; the answer is its output lines, then "ok" or "error: TEXT".
// The socket side runs on UnixSocketServer's threads, standard input on one more; the
// owner calls start, start_stdin and stop.

#include <string>
#include <thread>

#include "core/unix_socket_server.hpp"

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
    const std::string& socket_path() const { return server_.socket_path(); }

private:
    void serve(int fd, const WakePipe& wake);
    void stdin_loop();

    ControlCommands& commands_;
    UnixSocketServer server_;
    std::thread stdin_thread_;
};

// "line\n" for each output line, then "ok\n" or "error: TEXT\n".
std::string format_reply(const struct ControlReply& reply);

}  // namespace torvane::vpanel
