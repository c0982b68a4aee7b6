// SPDX-License-Identifier: MIT
// A signal handler may only write to a file descriptor: the pipe carries the request to a
// thread that makes the call.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "stop_request.hpp"

namespace torvane {

namespace {

// Write end of the pipe, or -1 when no watch exists. The handler reads it, so it is atomic, and
// one global means one watch at a time.
std::atomic<int> g_request_fd{-1};

extern "C" void on_stop_signal(int) {
    const int fd = g_request_fd.load();
    if (fd < 0) return;
    const char byte = 's';
    // A handler can do nothing with a failed write, so the result is dropped.
    [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
}

class PosixStopRequestWatch : public StopRequestWatch {
public:
    explicit PosixStopRequestWatch(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
        // When the pipe cannot be made, no handler and no thread are set up. The signals keep
        // their default action, and finished() does nothing.
        if (::pipe(fds_) != 0) return;
        g_request_fd.store(fds_[1]);
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal on other threads resume.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        thread_ = std::thread([this] { watch(); });
    }
    // The thread is joined, then the default handlers come back, then the descriptor is withdrawn,
    // and only then are the ends closed, so the handler never writes to a closed descriptor.
    ~PosixStopRequestWatch() override {
        finished();
        if (thread_.joinable()) thread_.join();
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        g_request_fd.store(-1);
        if (fds_[0] >= 0) ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    void finished() override {
        // done_ lets 'e' be written once, whether the owner or the destructor calls first.
        if (fds_[1] < 0 || done_.exchange(true)) return;
        const char byte = 'e';
        [[maybe_unused]] const auto n = ::write(fds_[1], &byte, 1);
    }

private:
    void watch() {
        bool stopped = false;
        for (;;) {
            char byte = 0;
            const auto n = ::read(fds_[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            // An 'e' or a closed pipe ends the thread; every other byte is a stop request.
            if (n <= 0 || byte == 'e') return;
            // A second Ctrl+C while the program closes changes nothing.
            if (!stopped) on_stop_();
            stopped = true;
        }
    }

    std::function<void()> on_stop_;
    int fds_[2] = {-1, -1};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<StopRequestWatch> watch_stop_requests(std::function<void()> on_stop) {
    return std::make_unique<PosixStopRequestWatch>(std::move(on_stop));
}

}  // namespace torvane
