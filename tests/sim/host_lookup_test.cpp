// SPDX-License-Identifier: MIT
// Resolving the simulator's host name: the lookup runs where a stop need not wait for it,
// its answer is where the link connects, and its failure is retried like a refused connect.
// A lookup injected by the test stands in for a DNS server that does not answer.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/errors.hpp"
#include "loopback_peer.hpp"
#include "sim/host_lookup.hpp"
#include "sim_test_fixture.hpp"

namespace torvane::testing {
namespace {

// A lookup that blocks until the test releases it (or 10 s pass, so a link that waits for it
// shows as slow rather than hung), then gives its answer or raises its error.
class HeldLookup {
public:
    explicit HeldLookup(std::vector<Ipv4Endpoint> answer = {}, std::string error = {}) {
        state_->answer = std::move(answer);
        state_->error = std::move(error);
    }
    ~HeldLookup() { release(); }

    // What the link is given; it shares the state, so it may outlive this object.
    HostLookup function() const {
        return [state = state_](const std::string& host, int port) {
            std::unique_lock lk(state->m);
            ++state->entered;
            state->host = host;
            state->port = port;
            state->cv.notify_all();
            state->cv.wait_for(lk, 10s, [&] { return state->released; });
            ++state->returned;
            state->cv.notify_all();
            if (!state->error.empty()) throw IoError(state->error);
            return state->answer;
        };
    }
    void release() {
        std::lock_guard lk(state_->m);
        state_->released = true;
        state_->cv.notify_all();
    }
    bool wait_entered(int n, std::chrono::milliseconds timeout) const { return wait([&] { return state_->entered >= n; }, timeout); }
    bool wait_returned(int n, std::chrono::milliseconds timeout) const { return wait([&] { return state_->returned >= n; }, timeout); }
    int returned() const {
        std::lock_guard lk(state_->m);
        return state_->returned;
    }
    std::string host() const {
        std::lock_guard lk(state_->m);
        return state_->host;
    }
    int port() const {
        std::lock_guard lk(state_->m);
        return state_->port;
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        int entered = 0;
        int returned = 0;
        bool released = false;
        std::string host;
        int port = 0;
        std::vector<Ipv4Endpoint> answer;
        std::string error;
    };
    template <class Pred>
    bool wait(Pred pred, std::chrono::milliseconds timeout) const {
        std::unique_lock lk(state_->m);
        return state_->cv.wait_for(lk, timeout, pred);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

using HostLookupTest = SimLinkTest;

std::unique_ptr<SenderProbe> make_link(SessionState& session, const std::string& host, int port,
                                       const HostLookup& lookup, RecordingScreen& screen, RecordingLights& lights) {
    auto link = std::make_unique<SenderProbe>(session, host, port, &screen, &lights, 0.02, steady_timer_clock());
    link->set_connect_retry_delay(0.2);
    link->set_host_lookup(lookup);
    return link;
}

TEST_F(HostLookupTest, CloseDuringALookupThatHangsTakesWellUnderASecond) {
    HeldLookup lookup;
    auto link = make_link(session, "simulator.invalid", 10747, lookup.function(), screen, lights);
    link->start();
    link->send_code(1);  // the send thread waits for the connection too
    ASSERT_TRUE(logs.wait_for("[PSX] connecting...", 3s));
    ASSERT_TRUE(lookup.wait_entered(1, 3s));

    const auto t0 = std::chrono::steady_clock::now();
    link->stop();
    link.reset();
    EXPECT_LT(seconds_between(t0, std::chrono::steady_clock::now()), 1.0);
    EXPECT_EQ(lookup.returned(), 0) << "the close did not wait for the lookup";
    EXPECT_FALSE(logs.contains("[PSX] connected"));

    // Left alone, the lookup ends by itself later; nothing of the link is touched then.
    lookup.release();
    EXPECT_TRUE(lookup.wait_returned(1, 3s));
}

TEST_F(HostLookupTest, TheLookupsAnswerIsWhereTheLinkConnects) {
    LoopbackPeer peer;
    HeldLookup lookup({Ipv4Endpoint{{127, 0, 0, 1}, peer.port()}});
    lookup.release();
    auto link = make_link(session, "psx.example", 10747, lookup.function(), screen, lights);
    link->start();
    ASSERT_TRUE(peer.accept(5s));
    EXPECT_EQ(peer.receive(5s), "clientName=Torvane Bridge - PFP7 CPT\n");
    EXPECT_EQ(lookup.host(), "psx.example");
    EXPECT_EQ(lookup.port(), 10747);
    link->stop();
}

TEST_F(HostLookupTest, AFailedLookupIsLoggedAndTriedAgainAfterTheRetryDelay) {
    HeldLookup lookup({}, "name lookup of psx.example failed: no such host");
    lookup.release();
    auto link = make_link(session, "psx.example", 10747, lookup.function(), screen, lights);
    link->start();
    ASSERT_TRUE(lookup.wait_returned(2, 5s));
    EXPECT_TRUE(logs.contains("[PSX] connect error: IOError: name lookup of psx.example failed: no such host"));
    EXPECT_TRUE(logs.contains("[PSX] retrying in 0 seconds..."));
    EXPECT_EQ(logs.count("[PSX] connecting..."), 1) << "one episode of attempts";
    link->stop();
}

TEST(HostLookupWaitTest, AWaitForALookupEndsWithTheStopAndPassesOnItsAnswerOrError) {
    {
        HeldLookup hanging;
        bool stop = false;
        int asked = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const auto answer = lookup_host_until_stopped(hanging.function(), "psx.example", 10747, [&] {
            stop = ++asked >= 3;  // a stop raised while the lookup hangs
            return stop;
        }, 20);
        EXPECT_EQ(answer, std::nullopt);
        EXPECT_LT(seconds_between(t0, std::chrono::steady_clock::now()), 1.0);
        EXPECT_EQ(hanging.returned(), 0);
    }
    {
        HeldLookup answering({Ipv4Endpoint{{10, 0, 0, 7}, 10747}});
        answering.release();
        const auto answer = lookup_host_until_stopped(answering.function(), "psx.example", 10747, nullptr, 20);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->size(), 1u);
        EXPECT_EQ((*answer)[0].address, (std::array<std::uint8_t, 4>{10, 0, 0, 7}));
    }
    {
        HeldLookup failing({}, "name lookup of psx.example failed");
        failing.release();
        EXPECT_THROW(lookup_host_until_stopped(failing.function(), "psx.example", 1, nullptr, 20), IoError);
    }
}

TEST(HostLookupWaitTest, TheSystemResolverReadsANumericAddress) {
    const auto found = system_host_lookup("127.0.0.1", 10747);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].address, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(found[0].port, 10747);
}

// The C library would connect "010.000.000.001" to 8.0.0.1 and "0x7f.1" to 127.0.0.1: such
// hosts are refused before any lookup, and a name still goes to the resolver.
TEST(HostLookupWaitTest, OnlyPlainDottedDecimalIsReadAsAnAddress) {
    for (const char* host : {"010.000.000.001", "0x7f.1", "127.1", "2130706433", "256.0.0.1"}) {
        try {
            const auto found = system_host_lookup(host, 10747);
            ADD_FAILURE() << host << " was read as " << int(found.at(0).address[0]) << "."
                          << int(found.at(0).address[1]) << "." << int(found.at(0).address[2]) << "."
                          << int(found.at(0).address[3]);
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("simulator address '") + host + "' not used: "),
                      std::string::npos)
                << e.what();
        }
    }
    const auto numeric = numeric_host_endpoint("10.0.0.100", 10747);
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->address, (std::array<std::uint8_t, 4>{10, 0, 0, 100}));
    EXPECT_EQ(numeric->port, 10747);
    EXPECT_FALSE(numeric_host_endpoint("psx.example", 10747).has_value());
    const auto named = system_host_lookup("localhost", 10747);
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named[0].address[0], 127);
}

}  // namespace
}  // namespace torvane::testing
