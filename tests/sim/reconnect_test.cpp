// SPDX-License-Identifier: MIT
// Reconnecting to a far end that accepts and closes at once (another server on the port, a
// simulator that drops the client): the link pauses longer after each such connection, on
// its own clock, which the test moves by hand; the cycle is logged once with its count; a
// connection that lasts ends the pauses.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "close_on_exec.hpp"
#include "manual_clock.hpp"
#include "psx_transport.hpp"
#include "sim_test_fixture.hpp"

namespace torvane::testing {
namespace {

// The link's timer service stays subscribed for the link's life; a pause adds one more.
constexpr int LINK_PAUSING = 2;

// How the server treats a new connection.
enum class Greeting {
    close_at_once,  // ends its side at once (FIN)
    reset_soon,     // aborts it 50 ms later (RST): the link sees an error, not an end (a reset
                    // right at the accept can reach the link before its connect completes)
    hold,           // keeps it until drop_held
};

// A listener on 127.0.0.1 that counts the connections it accepts and treats each as its
// greeting says. Its thread accepts; the test thread sends to and drops the held one.
class GreetingServer {
public:
    explicit GreetingServer(Greeting greeting) : greeting_(greeting) {
        listener_ = socket_close_on_exec(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 64) != 0)
            throw std::runtime_error("greeting server: no listener");
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~GreetingServer() {
        quit_ = true;
        thread_.join();
        std::lock_guard lk(m_);
        for (int fd : ending_) ::close(fd);
        for (const auto& r : resetting_) ::close(r.first);
        if (held_ >= 0) ::close(held_);
        ::close(listener_);
    }

    int port() const { return port_; }
    void set_greeting(Greeting greeting) {
        std::lock_guard lk(m_);
        greeting_ = greeting;
    }
    int connections() const {
        std::lock_guard lk(m_);
        return connections_;
    }
    bool wait_for_connections(int n, std::chrono::milliseconds timeout) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, timeout, [&] { return connections_ >= n; });
    }
    void send_to_held(const std::string& bytes) {
        std::lock_guard lk(m_);
        if (held_ >= 0) (void)!::send(held_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void drop_held() {
        std::lock_guard lk(m_);
        if (held_ < 0) return;
        ::shutdown(held_, SHUT_RDWR);
        ::close(held_);
        held_ = -1;
    }

private:
    void run() {
        while (!quit_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                const int fd = accept_close_on_exec(listener_);
                if (fd >= 0) greet(fd);
            }
            close_ended();
        }
    }
    void greet(int fd) {
        std::lock_guard lk(m_);
        ++connections_;
        cv_.notify_all();
        switch (greeting_) {
            case Greeting::close_at_once:
                // Half-closed: the link sees the end of the stream; the descriptor is kept
                // until the link has closed its side too, so nothing it sent turns into a reset.
                ::shutdown(fd, SHUT_WR);
                ::fcntl(fd, F_SETFL, O_NONBLOCK);
                ending_.push_back(fd);
                break;
            case Greeting::reset_soon:
                resetting_.push_back({fd, std::chrono::steady_clock::now() + 50ms});
                break;
            case Greeting::hold:
                if (held_ >= 0) ::close(held_);
                held_ = fd;
                break;
        }
    }
    void close_ended() {
        std::lock_guard lk(m_);
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(resetting_, [now](const std::pair<int, std::chrono::steady_clock::time_point>& r) {
            if (now < r.second) return false;
            const linger abort{1, 0};
            ::setsockopt(r.first, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(r.first);
            return true;
        });
        std::erase_if(ending_, [](int fd) {
            char buf[256];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) return false;
            ::close(fd);
            return true;
        });
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> quit_{false};
    mutable std::mutex m_;
    std::condition_variable cv_;
    Greeting greeting_;
    int connections_ = 0;
    int held_ = -1;
    std::vector<int> ending_;
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> resetting_;
    std::thread thread_;
};

class ReconnectTest : public SimLinkTest {
protected:
    std::unique_ptr<SenderProbe> make_link(int port) {
        auto link = std::make_unique<SenderProbe>(session, "127.0.0.1", port, &screen, &lights, 0.02, clock);
        link->set_connect_retry_delay(5.0);
        waits_ = clock.waits_begun();
        return link;
    }

    // The link, waiting after `made` connections, does not connect before the pause is
    // over on its clock, and does right after. A reset is a failed receive: the receive
    // thread's pause after it comes first, on the same clock.
    void expect_pause(GreetingServer& server, int made, double pause, Greeting greeting = Greeting::close_at_once) {
        if (greeting == Greeting::reset_soon) {
            ASSERT_TRUE(clock.wait_for_waits(++waits_, 5s)) << "no pause after the reset of connection " << made;
            EXPECT_EQ(clock.time_left(), PSX_RECEIVE_ERROR_PAUSE_SECONDS);
            clock.advance(PSX_RECEIVE_ERROR_PAUSE_SECONDS);
        }
        ASSERT_TRUE(clock.wait_for_waits(++waits_, 5s))
            << "the link never waited after connection " << made << "; connections made: " << server.connections();
        ASSERT_TRUE(clock.wait_for_subscribers(LINK_PAUSING, 5s))
            << "the link never waited after connection " << made << "; connections made: " << server.connections();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(server.connections(), made) << "reconnected while the clock stood still";
        clock.advance(pause - 0.1);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(server.connections(), made) << "reconnected before the pause of " << pause << " s was over";
        clock.advance(0.2);
        ASSERT_TRUE(server.wait_for_connections(made + 1, 5s)) << "no reconnect after the pause of " << pause << " s";
    }

    // Lines logged after the first that contains needle.
    std::vector<std::string> lines_after(const std::string& needle) const {
        const auto all = logs.lines();
        const auto at = std::find_if(all.begin(), all.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        });
        if (at == all.end()) return {"(no line with " + needle + ")"};
        return {at + 1, all.end()};
    }

    ManualClock clock;  // outlives the link
    int waits_ = 0;           // the waits on the clock the test has seen begin
};

const std::string CYCLE_STARTS =
    "[PSX] connections keep closing at once; reconnecting after a pause of 1 s, doubling up to 5 s";

TEST_F(ReconnectTest, FarEndThatClosesAtOnceIsReconnectedAfterGrowingPausesAndLoggedOnce) {
    for (const Greeting greeting : {Greeting::close_at_once, Greeting::reset_soon}) {
        SCOPED_TRACE(greeting == Greeting::close_at_once ? "closed at once" : "reset soon");
        logs.clear();
        session.status.set_debug(false);  // what the user's log shows
        GreetingServer server(greeting);
        auto link = make_link(server.port());
        link->start();
        ASSERT_TRUE(server.wait_for_connections(1, 5s));
        const std::vector<double> pauses{1.0, 2.0, 4.0, 5.0, 5.0};
        for (std::size_t i = 0; i < pauses.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(expect_pause(server, static_cast<int>(i) + 1, pauses[i], greeting));
        }
        ASSERT_TRUE(clock.wait_for_subscribers(LINK_PAUSING, 5s));
        EXPECT_EQ(server.connections(), 6);

        // The first two connections are announced; the second one's end starts the cycle;
        // from then on nothing until the cycle ends, here with the stop.
        EXPECT_EQ(logs.count("[PSX] connecting..."), 2);
        EXPECT_EQ(logs.count("[PSX] connected"), 2);
        EXPECT_EQ(logs.count(CYCLE_STARTS), 1);
        EXPECT_EQ(lines_after(CYCLE_STARTS), std::vector<std::string>{});
        link->stop();
        EXPECT_EQ(lines_after(CYCLE_STARTS), std::vector<std::string>{"[PSX] 6 connections closed at once"});
    }
}

TEST_F(ReconnectTest, ConnectionThatLastsEndsTheCycleWithItsCountAndTheNextLossReconnectsAtOnce) {
    GreetingServer server(Greeting::close_at_once);
    auto link = make_link(server.port());
    link->start();
    ASSERT_TRUE(server.wait_for_connections(1, 5s));
    ASSERT_NO_FATAL_FAILURE(expect_pause(server, 1, 1.0));
    ASSERT_TRUE(logs.wait_for(CYCLE_STARTS, 5s));

    // The far end behaves again: the next connection stays.
    server.set_greeting(Greeting::hold);
    ASSERT_NO_FATAL_FAILURE(expect_pause(server, 2, 2.0));
    ASSERT_TRUE(eventually([&] { return link->is_connected(); }));
    EXPECT_FALSE(logs.contains("[PSX] connected after"));
    clock.advance(1.9);
    server.send_to_held("Qs62=YOUNG\n");
    ASSERT_TRUE(eventually([&] { return link->fmc_line(62) == "YOUNG"; }));
    EXPECT_FALSE(logs.contains("[PSX] connected after")) << "a connection of 1.9 s has not lasted yet";
    clock.advance(0.2);
    server.send_to_held("Qs62=LASTED\n");
    ASSERT_TRUE(logs.wait_for("[PSX] connected after 2 connections closed at once", 3s));
    EXPECT_EQ(logs.count("[PSX] connected after"), 1);

    // A lasting connection that ends is a simulator restart: reconnect at once, announced.
    const int connecting_before = logs.count("[PSX] connecting...");
    server.drop_held();
    ASSERT_TRUE(server.wait_for_connections(4, 5s)) << "the link waited although the clock stood still";
    ASSERT_TRUE(logs.wait_for("[PSX] connecting...", 1s));
    EXPECT_EQ(logs.count("[PSX] connecting..."), connecting_before + 1);
    link->stop();
    EXPECT_EQ(logs.count("connections closed at once"), 1) << "the cycle ended once, not again at the stop";
}

TEST_F(ReconnectTest, StopEndsAPauseAtOnce) {
    GreetingServer server(Greeting::close_at_once);
    auto link = make_link(server.port());
    link->start();
    ASSERT_TRUE(server.wait_for_connections(1, 5s));
    ASSERT_TRUE(clock.wait_for_subscribers(LINK_PAUSING, 5s));
    const auto t0 = std::chrono::steady_clock::now();
    link.reset();
    EXPECT_LT(seconds_between(t0, std::chrono::steady_clock::now()), 1.0);
    EXPECT_EQ(server.connections(), 1);
}

}  // namespace
}  // namespace torvane::testing
