#pragma once
// Serves the hidapi stand-in library: accepts its connections on the panel socket and
// answers enumerate, open, write and read requests from the VirtualPanel. One thread
// accepts; each connection has its own thread. `mutex_` guards connections_.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "wire/unix_socket.hpp"
#include "wire/wire_protocol.hpp"

namespace torvane::vpanel {

class VirtualPanel;

class HidServer {
public:
    HidServer(VirtualPanel& panel, std::string socket_path);
    ~HidServer();
    HidServer(const HidServer&) = delete;
    HidServer& operator=(const HidServer&) = delete;

    // Starts listening; false with `error` set when the socket cannot be made.
    bool start(std::string& error);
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
    wire::Message answer(const wire::Message& request, int& session);
    void reap_finished();

    VirtualPanel& panel_;
    std::string path_;
    int listen_fd_ = -1;
    WakePipe wake_;
    std::thread accept_thread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    bool stopping_ = false;
};

}  // namespace torvane::vpanel
