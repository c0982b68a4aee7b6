// SPDX-License-Identifier: MIT
// A signal handler may only write to a file descriptor: the pipe carries the request to a
// thread that makes the call.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "app/supervisor/stop_request.hpp"

namespace torvane {

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe of the one watch ([0] read by its thread, [1] written by the handler and by
// finished()): a signal handler reaches no object.
std::atomic<int> g_signal_fds[2] = {-1, -1};

extern "C" void on_stop_signal(int) {
    const int fd = g_signal_fds[1].load();
    if (fd < 0) return;
    const char byte = 's';
    [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
}

class PosixStopRequestWatch : public StopRequestWatch {
public:
    explicit PosixStopRequestWatch(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
        int fds[2] = {-1, -1};
        if (::pipe(fds) != 0) return;
        g_signal_fds[0].store(fds[0]);
        g_signal_fds[1].store(fds[1]);
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // SIGHUP too: a closed terminal or a service manager's hang-up ends the program
        // as SIGTERM does, with the settings saved and the panel dark, not by the default
        // action that skips every end step.
        for (const int signal_number : STOP_SIGNALS) ::sigaction(signal_number, &action, nullptr);
        thread_ = std::thread([this, read_fd = fds[0]] { watch(read_fd); });
    }
    ~PosixStopRequestWatch() override {
        finished();
        if (thread_.joinable()) thread_.join();
        for (const int signal_number : STOP_SIGNALS) signal(signal_number, SIG_DFL);
        const int read_fd = g_signal_fds[0].exchange(-1);
        const int write_fd = g_signal_fds[1].exchange(-1);
        if (read_fd >= 0) ::close(read_fd);
        if (write_fd >= 0) ::close(write_fd);
    }
    void finished() override {
        const int fd = g_signal_fds[1].load();
        if (fd < 0 || done_.exchange(true)) return;
        const char byte = 'e';
        [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
    }

private:
    void watch(int read_fd) {
        bool stopped = false;
        for (;;) {
            char byte = 0;
            const auto n = ::read(read_fd, &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || byte == 'e') return;
            // A second Ctrl+C while the program closes changes nothing.
            if (!stopped) on_stop_();
            stopped = true;
        }
    }

    std::function<void()> on_stop_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<StopRequestWatch> watch_stop_requests(std::function<void()> on_stop) {
    return std::make_unique<PosixStopRequestWatch>(std::move(on_stop));
}

}  // namespace torvane
