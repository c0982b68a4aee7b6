// SPDX-License-Identifier: MIT
// The channel between two starts of one settings file: a Unix-domain socket in the lock
// folder, which only the lock's holder binds (it removes a socket file an ended holder
// left behind). One request is one line "front\n", answered by "ok\n". Both ends talk
// only to a program of their own user: the socket file is private whatever the umask, and
// each end asks the kernel who the other is, as a shared lock folder may let others in.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "app/panel_choice/panel_lock.hpp"
#include "app/instance/single_instance.hpp"
#include "instance/peer_user.hpp"
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

#ifndef MSG_NOSIGNAL
constexpr int MSG_NOSIGNAL = 0;  // macOS: the program ignores SIGPIPE instead
#endif

constexpr char REQUEST[] = "front\n";
constexpr char ANSWER[] = "ok\n";

int local_socket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

std::string errno_text() { return std::generic_category().message(errno); }

sockaddr_un socket_address(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path)
        throw IoError("the socket path '" + text + "' is too long for this system");
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

fs::path socket_path(const fs::path& folder, const std::string& name) { return folder / (name + ".sock"); }

bool same_user(int fd) {
    const std::optional<uid_t> peer = peer_user(fd);
    return peer && *peer == ::geteuid();
}

// Waits for fd to be readable up to timeout_ms; false on time-out or error.
bool readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    int rc;
    do rc = ::poll(&p, 1, timeout_ms);
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

class SocketChannel : public InstanceChannel {
public:
    SocketChannel(fs::path path, int listener, std::function<void()> on_request)
        : path_(std::move(path)), listener_(listener), on_request_(std::move(on_request)) {
        if (::pipe(wake_) != 0) {
            const std::string why = errno_text();
            ::close(listener_);
            throw IoError("cannot make the channel's wake-up pipe: " + why);
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~SocketChannel() override {
        [[maybe_unused]] const auto n = ::write(wake_[1], "x", 1);
        thread_.join();
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
        std::error_code ec;
        fs::remove(path_, ec);
    }

private:
    void serve() {
        set_current_thread_name("Instance channel");
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            if (!same_user(client)) {
                ::close(client);
                continue;
            }
            // A peer that connects and says nothing is not waited for long.
            char line[16] = {};
            if (readable(client, 1000) && ::read(client, line, sizeof line - 1) > 0 &&
                std::strcmp(line, REQUEST) == 0) {
                on_request_();
                [[maybe_unused]] const auto n = ::send(client, ANSWER, sizeof ANSWER - 1, MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    fs::path path_;
    int listener_;
    int wake_[2] = {-1, -1};
    std::function<void()> on_request_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<InstanceChannel> listen_for_instances(const fs::path& folder, const std::string& name,
                                                      std::function<void()> on_request) {
    const fs::path path = socket_path(folder, name);
    const sockaddr_un address = socket_address(path);
    const int fd = local_socket();
    if (fd < 0) throw IoError("cannot make the instance socket: " + errno_text());
    std::error_code ec;
    fs::remove(path, ec);  // left by a holder that ended; the lock says it is ours now
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
        const std::string why = errno_text();
        ::close(fd);
        throw IoError("cannot listen on '" + path.string() + "': " + why);
    }
    return std::make_unique<SocketChannel>(path, fd, std::move(on_request));
}

bool ask_running_instance(const fs::path& folder, const std::string& name, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    sockaddr_un address{};
    try {
        address = socket_address(socket_path(folder, name));
    } catch (const IoError&) {
        return false;
    }
    // The holder may be starting and not listen yet: try again until the time is up.
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = local_socket();
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            bool answered = false;
            if (same_user(fd) && ::send(fd, REQUEST, sizeof REQUEST - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof REQUEST - 1)) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                char line[8] = {};
                answered = readable(fd, static_cast<int>(std::max<long long>(left.count(), 1))) &&
                           ::read(fd, line, sizeof line - 1) > 0 && std::strcmp(line, ANSWER) == 0;
            }
            ::close(fd);
            return answered;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace torvane
