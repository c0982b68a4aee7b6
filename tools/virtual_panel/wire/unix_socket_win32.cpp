// SPDX-License-Identifier: MIT
// The client half of the panel's sockets on Windows, for the hidapi stand-in that a program
// under Wine loads: only "tcp/PORT" addresses (Winsock on 127.0.0.1), since the panel itself
// runs on Linux. Listening and the wake pipe belong to the panel and are not offered here.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <cstring>

#include "wire/unix_socket.hpp"

namespace torvane::vpanel {

namespace {
bool winsock_ready() {
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}
// Winsock handles are small numbers in practice; the shared interface carries them as int.
SOCKET as_socket(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }
}  // namespace

std::string default_socket_path() {
    if (const char* env = std::getenv("TORVANE_VIRTUAL_PANEL"); env && *env) return env;
    return "tcp/47470";
}

std::string control_socket_path(const std::string& panel_socket) { return panel_socket + ".ctl"; }

int connect_unix(const std::string& path) {
    const auto port = loopback_port(path);
    if (!port || !winsock_ready()) {
        errno = EINVAL;
        return -1;
    }
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(*port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Every request waits for its answer: Nagle would hold back the second half of one.
    BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::closesocket(s);
        errno = ECONNREFUSED;
        return -1;
    }
    return static_cast<int>(s);
}

int listen_unix(const std::string& path, std::string& error) {
    error = "the virtual panel does not listen on Windows: " + path;
    return -1;
}

bool send_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const int k = ::send(as_socket(fd), p, static_cast<int>(n > 65536 ? 65536 : n), 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool receive_all(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const int k = ::recv(as_socket(fd), p, static_cast<int>(n > 65536 ? 65536 : n), 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool wait_readable(int, int) { return false; }

void close_fd(int fd) {
    if (fd >= 0) ::closesocket(as_socket(fd));
}

void shutdown_fd(int fd) {
    if (fd >= 0) ::shutdown(as_socket(fd), SD_BOTH);
}

WakePipe::WakePipe() = default;
WakePipe::~WakePipe() = default;
void WakePipe::wake() {}

}  // namespace torvane::vpanel
