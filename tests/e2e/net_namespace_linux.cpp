// SPDX-License-Identifier: MIT
#include "net_namespace.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace torvane::e2e {

namespace {

// Creates a private network namespace joined to the current one by a veth pair by running `ip`
// commands through the shell, and lets the calling thread enter it for a while with setns. The
// constructor never throws: failures go into error_, while made_ records that the namespace
// exists, so the destructor removes it even when the veth setup stopped part way. Fd closes the
// two namespace descriptors that run_inside opens on every way out. cut and restore switch the
// peer link from inside the namespace and throw when the command fails.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

NetNamespace::NetNamespace() {
    // The names come from the process id modulo 100000: pid 123456 gives "torvane-ft-23456",
    // "tvh23456" and "tvp23456", short enough for the kernel's 15-character limit on interface
    // names.
    const std::string id = std::to_string(::getpid() % 100000);
    name_ = "torvane-ft-" + id;
    host_link_ = "tvh" + id;
    peer_link_ = "tvp" + id;
    if (::geteuid() != 0) {
        error_ = "network namespaces need root; this test runs as uid " + std::to_string(::geteuid());
        return;
    }
    if (!run("ip netns add " + name_)) {
        error_ = "'ip netns add' failed (no iproute2, or namespaces not allowed in this sandbox)";
        return;
    }
    // Set before the veth steps so the destructor deletes the namespace even if one of them fails.
    made_ = true;
    const std::string in = "ip netns exec " + name_ + " ";
    // The && chain stops at the first failing command; the peer end has to be moved into the
    // namespace before it can be addressed and raised there with `ip netns exec`.
    const bool ok = run("ip link add " + host_link_ + " type veth peer name " + peer_link_) &&
                    run("ip link set " + peer_link_ + " netns " + name_) &&
                    run("ip addr add " + std::string(HOST_ADDRESS) + "/30 dev " + host_link_) &&
                    run("ip link set " + host_link_ + " up") && run(in + "ip link set lo up") &&
                    run(in + "ip addr add " + std::string(PEER_ADDRESS) + "/30 dev " + peer_link_) &&
                    run(in + "ip link set " + peer_link_ + " up");
    if (!ok) error_ = "could not set up the veth pair between this namespace and " + name_;
}

NetNamespace::~NetNamespace() {
    if (!made_) return;
    run("ip netns del " + name_);  // takes its end of the pair, and with it the other end
    // run's result is ignored here, so this step fails quietly when the pair is already gone.
    run("ip link del " + host_link_);
}

// All output is thrown away; success means the shell returned exit status 0.
bool NetNamespace::run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

void NetNamespace::run_inside(const std::function<void()>& work) {
    // The thread's own namespace is opened before leaving it, so it can be rejoined afterwards;
    // setns changes only the calling thread, hence thread-self.
    Fd own(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
    Fd target(::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC));
    if (own.get() < 0 || target.get() < 0) throw std::runtime_error("cannot open the namespaces of " + name_);
    if (::setns(target.get(), CLONE_NEWNET) != 0) throw std::runtime_error("cannot enter " + name_);
    try {
        work();
    } catch (...) {
        ::setns(own.get(), CLONE_NEWNET);
        throw;
    }
    // If rejoining fails, the process ends rather than letting the test thread carry on inside the
    // namespace.
    if (::setns(own.get(), CLONE_NEWNET) != 0) std::abort();  // the test thread must not stay inside
}

void NetNamespace::cut() {
    if (!run("ip netns exec " + name_ + " ip link set " + peer_link_ + " down"))
        throw std::runtime_error("cannot set " + peer_link_ + " down");
}

void NetNamespace::restore() {
    if (!run("ip netns exec " + name_ + " ip link set " + peer_link_ + " up"))
        throw std::runtime_error("cannot set " + peer_link_ + " up");
}

}  // namespace torvane::e2e
