// SPDX-License-Identifier: MIT
#pragma once
// A network namespace of the test's own, joined to this one by a veth pair: a stand-in for
// the simulator's computer on the other end of a cable. Setting its end of the pair down is
// a pulled cable or a computer that lost power: nothing is closed, packets just vanish.
// Needs root (or CAP_NET_ADMIN) and the `ip` command; everything made is removed again.
// Used from the test's thread only.

#include <functional>
#include <string>

namespace torvane::e2e {

class NetNamespace {
public:
    // Address of this side and of the namespace's side (link-local, a /30 of their own).
    static constexpr const char* HOST_ADDRESS = "169.254.212.1";
    static constexpr const char* PEER_ADDRESS = "169.254.212.2";

    NetNamespace();
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    // Empty when the namespace is up; otherwise why it could not be made.
    const std::string& error() const { return error_; }

    // Runs `work` on this thread inside the namespace: sockets it creates (and threads it
    // starts) stay there after it returns.
    void run_inside(const std::function<void()>& work);

    void cut();      // the namespace's end of the cable goes down
    void restore();  // and up again

private:
    bool run(const std::string& command);

    std::string name_;
    std::string host_link_;
    std::string peer_link_;
    std::string error_;
    bool made_ = false;
};

}  // namespace torvane::e2e
