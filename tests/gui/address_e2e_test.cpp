// SPDX-License-Identifier: MIT
// The simulator's address changed through the window while the program runs: the real
// window, supervisor, bridge run and link, the in-memory panel (decoded as the panel would)
// and two simulator emulators. Saving the second one's port moves the link to it at once,
// and the panel shows the second simulator's page.
#include <gmock/gmock.h>

#include "bridge/bridge_run.hpp"
#include "core/panel_decoder.hpp"
#include "gui_fixture.hpp"
#include "psx_sim/psx_sim_server.hpp"

namespace torvane::testing {
namespace {

using namespace std::chrono_literals;

// Runs the real window, supervisor, bridge run and link against two in-process simulator servers
// and a memory panel, then changes the port through the settings panel while the link is up.
// start_simulator gives each server a different first start page, so the decoded panel title shows
// which server is linked. SetUp points the ini at the first server before the run is built. The
// test waits for a clientName line and an IDENT title, saves the second port, then checks that the
// link, the panel title and the ini have all moved. TearDown joins the bridge thread before the
// servers go away.
std::unique_ptr<psx_sim::PsxSimServer> start_simulator(psx_sim::Page left_page) {
    psx_sim::PsxSimOptions options;
    // Only the left page differs between the two servers; Menu and Ident follow it in both.
    options.start_pages = {left_page, psx_sim::Page::Menu, psx_sim::Page::Ident};
    auto sim = std::make_unique<psx_sim::PsxSimServer>(options);
    sim->start();
    return sim;
}

// Reads one row of a 24-column display as ASCII, with any code point from 0x80 up turned into '?',
// so find() on the title only matches plain text. Row 0 covers cells 0..23, and row 1 covers cells
// 24..47.
std::string row_text(const vpanel::Display& d, int row) {
    std::string out;
    for (int c = 0; c < 24; ++c) {
        const char32_t ch = d[static_cast<std::size_t>(row * 24 + c)].ch;
        out += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return out;
}

class AddressEndToEndTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        first_ = start_simulator(psx_sim::Page::Ident);
        second_ = start_simulator(psx_sim::Page::PosInit);
        // write_ini also loads the text into the session's settings, so the first server's port is
        // the address in use by the time the run is built below.
        write_ini("[PSX]\nhost = 127.0.0.1\nport = " + std::to_string(first_->port()) +
                  "\n\n[FMC]\nPID = BB37\nDID = 33BB\n");
        panel_ = hid_.plug(0xBB37);
        // A no-op display sleep and zero welcome seconds keep the run from pausing before it
        // drives the panel. The 0.2 s retry delay keeps reconnect attempts close together.
        options_.display_sleep = [](double) {};
        options_.welcome_seconds = 0.0;
        options_.psx_connect_retry_delay = 0.2;
        // fake_run_ is replaced before make_gui, so the window is built around the real supervised
        // run, which the next line starts on the bridge thread.
        fake_run_ = supervised_bridge_run(*session_, options_);
        make_gui();
        start_bridge_thread(gui(), gui().bridge_run());
    }
    void TearDown() override {
        // The fixture's TearDown requests shutdown and joins the bridge thread, so the servers are
        // reset only after the run has ended.
        GuiFixture::TearDown();
        first_.reset();
        second_.reset();
    }

    // True once the server has received any line that starts with "clientName=", which the test
    // takes as the link having connected.
    bool has_client_name(const psx_sim::PsxSimServer& sim) {
        for (const auto& l : sim.received_lines())
            if (l.line.rfind("clientName=", 0) == 0) return true;
        return false;
    }
    std::string panel_title() {
        // A fresh decoder replays every report written so far on each call, so the result is the
        // screen after the latest write. The DestId bytes 0x33, 0xBB match the DID in the ini.
        vpanel::PanelDecoder decoder(vpanel::DestId{0x33, 0xBB});
        decoder.begin_session();
        for (const auto& w : panel_->written()) decoder.accept(w.bytes);
        return row_text(decoder.display(), 0);
    }

    std::unique_ptr<psx_sim::PsxSimServer> first_;
    std::unique_ptr<psx_sim::PsxSimServer> second_;
    std::shared_ptr<MemoryPanel> panel_;
    // The window's tests run on the program's clock.
    BridgeRunOptions options_{steady_timer_clock(), hid_};
};

TEST_F(AddressEndToEndTest, SavingAnotherPortMovesTheRunningLinkToThatSimulator) {
    ASSERT_TRUE(pump_until([&] { return has_client_name(*first_); }, 20s)) << "never connected to the first";
    ASSERT_TRUE(pump_until([&] { return panel_title().find("IDENT") != std::string::npos; }, 10s)) << panel_title();

    // Opens the menu, then its Settings row. The menu starts at y 42 with 30 px rows, so y 117 is
    // the middle of the third row (42 + 60 + 15).
    click(436, 25);
    click(300, 117);
    ASSERT_TRUE(gui().settings().is_open());
    QLineEdit& port = *gui().settings().address_editor().port_edit();
    // The field starts out with the port in use, and selectAll makes the typed number replace it.
    EXPECT_EQ(port.text().toStdString(), std::to_string(first_->port()));
    port.selectAll();
    QTest::keyClicks(&port, QString::number(second_->port()));
    ASSERT_TRUE(gui().regions().find(region::ADDRESS_SAVE));
    const Rect save = *gui().regions().find(region::ADDRESS_SAVE);
    // Clicks the centre of wherever the save region was last recorded, not a fixed point.
    click((save.x1 + save.x2) / 2, (save.y1 + save.y2) / 2);
    EXPECT_EQ(gui().settings().address_message(), "Saved: connecting to 127.0.0.1:" + std::to_string(second_->port()));

    ASSERT_TRUE(pump_until([&] { return has_client_name(*second_); }, 10s)) << "the link did not move";
    // The first server must also lose its client: the link moves instead of opening a second
    // connection.
    EXPECT_TRUE(first_->wait_for_client_count(0, 5s)) << "the first simulator is still connected";
    EXPECT_TRUE(pump_until([&] { return panel_title().find("POS INIT") != std::string::npos; }, 10s))
        << panel_title();
    // The new port reaches the ini in the spaced "port = N" form.
    EXPECT_NE(read_ini().find("port = " + std::to_string(second_->port())), std::string::npos) << read_ini();
}

}  // namespace
}  // namespace torvane::testing
