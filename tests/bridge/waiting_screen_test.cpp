// SPDX-License-Identifier: MIT
// The panel while the simulator is away: after 3 s without a connection (at start or after
// a loss) it shows the waiting screen with the address and its five lights go dark; the
// simulator's page and lights come back with the first data after the reconnect; a drop
// shorter than that changes nothing. The 3 s are on the run's clock, moved by hand; the
// panel's output is decoded as the panel would.
#include <gmock/gmock.h>

#include <array>

#include "bridge_fixture.hpp"
#include "eventually.hpp"
#include "recording_window.hpp"

namespace torvane::testing {
namespace {

using ::testing::HasSubstr;

constexpr std::array<int, 5> EXEC_ONLY{1, 0, 0, 0, 0};  // EXEC, DSPY, FAIL, MSG, OFST
constexpr std::array<int, 5> ALL_OFF{};

class WaitingScreenTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        use_manual_clock();
        session.window.store(&window);
    }
    void TearDown() override {
        BridgeFixture::TearDown();
        session.window.store(nullptr);
    }

    // The link has taken the connection as up: its wait for the waiting screen is over.
    bool link_connected() {
        return eventually([&] {
            const auto links = window.links();
            return !links.empty() && links.back().state == LinkState::Connected;
        });
    }

    static std::string padded(std::string s) {
        s.resize(24, ' ');
        return s;
    }

    // Moves the clock in small steps until the panel shows what pred wants (debounced
    // frames are due on the same clock); false after 3 s of real time.
    bool step_until(const std::function<bool(const vpanel::PanelDecoder&)>& pred) {
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < until) {
            if (pred(decode())) return true;
            clock.advance(0.02);
            std::this_thread::sleep_for(10ms);
        }
        return pred(decode());
    }
    bool shows_page(const vpanel::PanelDecoder& d, const std::string& title) {
        return row_text(d.display(), 0) == padded(title) && d.lights().leds == EXEC_ONLY;
    }
    static bool shows_waiting_screen(const vpanel::PanelDecoder& d) {
        return row_text(d.display(), 1) == padded("      WAITING FOR");
    }

    // A page and a lit EXEC from the simulator, on the panel.
    void page_shown(const std::string& title) {
        server.send("Qs62=" + title + "\nQs63=LINE TWO\nQi86=1\n");
        ASSERT_TRUE(step_until([&](const auto& d) { return shows_page(d, title); })) << "the page did not arrive";
    }

    // The simulator goes away; returns once the link has noticed (its wait for the waiting
    // screen runs from now on the clock).
    void simulator_goes_away() {
        server.stop_listening();
        ASSERT_TRUE(logs.wait_for("[PSX] reconnecting in", 5s)) << "the loss went unnoticed";
    }

    // The simulator is back: the link connects again once its wait between attempts is over
    // on the clock, which moves a retry delay at a time (at most 1.2 s of it).
    bool reconnects(int connections) {
        for (int step = 0; step < 6; ++step) {
            if (server.wait_for_connections(connections, 200ms)) return true;
            clock.advance(options.psx_connect_retry_delay);
        }
        return server.wait_for_connections(connections, 200ms);
    }

    // Nothing the panel shows or lights changes while time passes on the clock.
    void panel_unchanged_for(double seconds, const std::string& title) {
        const std::size_t frames = frame_count();
        clock.advance(seconds);
        std::this_thread::sleep_for(200ms);
        const auto d = decode();
        EXPECT_EQ(d.stats().frames, frames) << "a frame was sent";
        EXPECT_TRUE(shows_page(d, title)) << row_text(d.display(), 0);
    }

    RecordingWindow window;
};

TEST_F(WaitingScreenTest, ALossOfThreeSecondsShowsTheWaitingScreenAndTheReconnectBringsThePageBack) {
    start_run();
    page_shown("IDENT");
    simulator_goes_away();
    panel_unchanged_for(2.9, "IDENT");

    clock.advance(0.2);
    ASSERT_TRUE(step_until(shows_waiting_screen)) << "no waiting screen after 3 s";
    const auto d = decode();
    EXPECT_EQ(row_text(d.display(), 2), padded("     THE SIMULATOR"));
    EXPECT_EQ(row_text(d.display(), 5), padded("       127.0.0.1"));
    EXPECT_THAT(row_text(d.display(), 6), HasSubstr("PORT " + std::to_string(server.port())));
    EXPECT_EQ(d.lights().leds, ALL_OFF) << "the lights are dark";
    EXPECT_EQ(d.lights().screen_backlight, 180) << "the backlight stays as the user set it";

    // Connected again, but nothing received yet: the waiting screen stays.
    server.listen_again();
    ASSERT_TRUE(reconnects(2));
    clock.advance(1.0);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(shows_waiting_screen(decode()));

    // The first data brings the page and the lights back.
    page_shown("POS INIT");
    EXPECT_EQ(row_text(decode().display(), 1), padded("LINE TWO"));
    EXPECT_EQ(decode().violations().count(), 0u);
}

TEST_F(WaitingScreenTest, ADropShorterThanThreeSecondsChangesNothingOnThePanel) {
    start_run();
    page_shown("IDENT");
    simulator_goes_away();
    clock.advance(1.5);
    server.listen_again();
    ASSERT_TRUE(reconnects(2)) << "no reconnect";
    ASSERT_TRUE(server.wait_for_lines(2, 5s)) << "no client name on the new connection";
    // The name goes out before the link marks the connection up; time moved in between
    // would still count as time away.
    ASSERT_TRUE(link_connected());
    panel_unchanged_for(5.0, "IDENT");
}

TEST_F(WaitingScreenTest, NoSimulatorAtStartShowsTheWaitingScreenAfterThreeSeconds) {
    server.stop_listening();
    start_run(false);
    ASSERT_TRUE(logs.wait_for("[PSX] cannot reach the simulator at 127.0.0.1:" + std::to_string(server.port()) +
                                  ": connection refused; trying again every 0.2 s",
                              10s));
    const std::size_t frames = frame_count();
    clock.advance(2.9);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(frame_count(), frames) << "the welcome screen stands for 3 s";
    clock.advance(0.2);
    ASSERT_TRUE(step_until(shows_waiting_screen));
    EXPECT_EQ(decode().lights().leds, ALL_OFF);
}

}  // namespace
}  // namespace torvane::testing
