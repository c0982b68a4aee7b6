// SPDX-License-Identifier: MIT
#pragma once
// Serves the hidapi stand-in library: accepts its connections on the panel socket and
// answers enumerate, open, write and read requests from the VirtualPanel. The socket
// threads are UnixSocketServer's; the owner calls start and stop.

#include <string>

#include "core/unix_socket_server.hpp"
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
    const std::string& socket_path() const { return server_.socket_path(); }

private:
    void serve(int fd);
    wire::Message answer(const wire::Message& request, int& session);

    VirtualPanel& panel_;
    UnixSocketServer server_;
};

}  // namespace torvane::vpanel
