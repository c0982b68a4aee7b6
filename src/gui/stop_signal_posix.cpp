// SPDX-License-Identifier: MIT
// A signal handler may only write to a file descriptor; the socket pair carries the request
// into the event loop, where a socket notifier makes the call.
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "stop_signal.hpp"

namespace torvane {

namespace {

int g_signal_fds[2] = {-1, -1};

extern "C" void on_stop_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signal_fds[0], &byte, 1);
}

}  // namespace

void install_stop_request_handler(std::function<void()> on_stop) {
    if (g_signal_fds[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_fds) != 0) return;
    auto* notifier = new QSocketNotifier(g_signal_fds[1], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [on_stop = std::move(on_stop)] {
        char buf[16];
        [[maybe_unused]] const auto n = ::read(g_signal_fds[1], buf, sizeof buf);
        on_stop();
    });
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace torvane
