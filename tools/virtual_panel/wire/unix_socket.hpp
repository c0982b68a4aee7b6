// SPDX-License-Identifier: MIT
#pragma once
// The few Unix-domain socket calls the virtual panel and its hidapi stand-in need.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace torvane::vpanel {

// A socket address is a Unix socket path, or "tcp/PORT" for a TCP port on 127.0.0.1: the
// form a program under Wine reaches the panel by.
std::optional<std::uint16_t> loopback_port(const std::string& address);

// Where the panel listens: $TORVANE_VIRTUAL_PANEL, else $XDG_RUNTIME_DIR (or /tmp)
// + "/torvane-virtual-panel.sock".
std::string default_socket_path();
// The control socket beside a panel socket: PATH + ".ctl".
std::string control_socket_path(const std::string& panel_socket);

// A connected stream socket, or -1 (errno set).
int connect_unix(const std::string& path);
// A listening socket at path. A stale socket file is replaced; a live one (another panel
// answering there) gives -1 with `error` set.
int listen_unix(const std::string& path, std::string& error);
bool send_all(int fd, const void* data, std::size_t n);
bool receive_all(int fd, void* data, std::size_t n);
// Waits until fd is readable or wake_fd becomes readable; true when fd is readable.
bool wait_readable(int fd, int wake_fd);
void close_fd(int fd);
// Makes blocked reads and writes on fd return, from another thread.
void shutdown_fd(int fd);

// A pipe whose read end wakes wait_readable.
struct WakePipe {
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    void wake();
    int read_fd = -1;
    int write_fd = -1;
};

}  // namespace torvane::vpanel
