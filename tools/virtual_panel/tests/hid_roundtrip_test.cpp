// SPDX-License-Identifier: MIT
// The hidapi stand-in library against a running panel: enumerate, open, write the
// start-up and a frame, read key reports, unplug and plug again. The panel's servers run
// in this process on a private socket; the library is the real libhidapi-hidraw.so.0
// stand-in, linked as the bridge would link it.

#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "control/panel_control.hpp"
#include "core/control_commands.hpp"
#include "core/control_server.hpp"
#include "core/hid_server.hpp"
#include "core/key_driver.hpp"
#include "core/virtual_panel.hpp"
#include "report_builder.hpp"

namespace torvane::vpanel {
namespace {

using namespace testing;
constexpr DestId PFP7{0x33, 0xBB};

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the template has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/vpanel-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        socket = dir + "/panel.sock";
        ::setenv("TORVANE_VIRTUAL_PANEL", socket.c_str(), 1);
        // 0xBB37 is the product id that open_panel and the enumeration test look for.
        panel = std::make_unique<VirtualPanel>(0xBB37);
        keys = std::make_unique<KeyDriver>(*panel);
        commands = std::make_unique<ControlCommands>(*panel, *keys);
        // The HID server listens on the panel socket, and the control server listens on a path
        // derived from it by control_socket_path. One environment variable is therefore enough for
        // the library to reach the panel, and for the client to reach the control server.
        hid = std::make_unique<HidServer>(*panel, socket);
        control = std::make_unique<ControlServer>(*commands, control_socket_path(socket));
        std::string error;
        // Both servers have to be listening before the client connects. A failed start shows the
        // server's error text and ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(hid->start(error)) << error;
        ASSERT_TRUE(control->start(error)) << error;
        client = std::make_unique<VirtualPanelControl>(control_socket_path(socket));
        ASSERT_TRUE(client->connect(5));
    }
    // The client goes first, and both servers are stopped before anything is destroyed. The
    // objects are then destroyed in the reverse of their construction order, because each one was
    // built holding a reference to those made before it. The null checks cover a SetUp that
    // stopped early.
    void TearDown() override {
        client.reset();
        if (control) control->stop();
        if (hid) hid->stop();
        control.reset();
        hid.reset();
        commands.reset();
        keys.reset();
        panel.reset();
        std::filesystem::remove_all(dir);
    }

    // Lists the devices with vendor 0x4098 and product 0xBB37, then opens the path of the first
    // entry. That path is used before the list is freed. Returns nullptr if nothing is listed or
    // the open fails. The handle is set non-blocking, so a read with nothing queued returns 0 at
    // once.
    hid_device* open_panel() {
        hid_device_info* info = hid_enumerate(0x4098, 0xBB37);
        if (!info) return nullptr;
        hid_device* dev = hid_open_path(info->path);
        hid_free_enumeration(info);
        if (dev) hid_set_nonblocking(dev, 1);
        return dev;
    }
    static void write_all(hid_device* dev, const std::vector<Report>& reports) {
        // ASSERT inside a void helper returns only from the helper, but the test is still marked
        // failed. Each report must be written whole, so hid_write must return its full size.
        for (const Report& r : reports) ASSERT_EQ(hid_write(dev, r.data(), r.size()), static_cast<int>(r.size()));
    }
    // Reads key reports until one with all bits clear follows some with bits set.
    static std::vector<Report> read_click(hid_device* dev) {
        std::vector<Report> got;
        // The overall limit is five seconds and each read waits at most 100 ms, so a release that
        // never comes cannot hang the test.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            unsigned char buf[64];
            int n = hid_read_timeout(dev, buf, sizeof buf, 100);
            // A negative result, such as from a device that has gone, ends the loop with whatever
            // has been collected so far.
            if (n < 0) break;
            if (n == 0) continue;
            got.emplace_back(buf, buf + n);
            bool up = true;
            // Byte 0 is left out of the all-clear check; key bits start at byte 1.
            for (int i = 1; i < n; ++i) up = up && buf[i] == 0;
            // The size check stops a first report that is already all clear from ending the loop
            // by itself.
            if (up && got.size() > 1) break;
        }
        return got;
    }

    std::string dir, socket;
    std::unique_ptr<VirtualPanel> panel;
    std::unique_ptr<KeyDriver> keys;
    std::unique_ptr<ControlCommands> commands;
    std::unique_ptr<HidServer> hid;
    std::unique_ptr<ControlServer> control;
    // The control-socket client through which tests press keys and read back the screen, LEDs,
    // brightness and counters.
    std::unique_ptr<VirtualPanelControl> client;
};

// A product id of 0 lists every product of vendor 0x4098. Exactly one panel must appear. A wrong
// product id, a wrong vendor or an unknown path must find nothing.
TEST_F(RoundTrip, EnumerateFindsThePanelOnlyByItsIds) {
    hid_device_info* all = hid_enumerate(0x4098, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->vendor_id, 0x4098);
    EXPECT_EQ(all->product_id, 0xBB37);
    ASSERT_NE(all->product_string, nullptr);
    EXPECT_NE(std::wstring(all->product_string).find(L"PFP7 CPT"), std::wstring::npos);
    EXPECT_EQ(all->next, nullptr);
    hid_free_enumeration(all);
    EXPECT_EQ(hid_enumerate(0x4098, 0xBB38), nullptr);
    EXPECT_EQ(hid_enumerate(0x1234, 0), nullptr);
    EXPECT_EQ(hid_open_path("somewhere-else"), nullptr);
}

TEST_F(RoundTrip, StartUpAndFrameReachTheDisplayWithoutViolations) {
    hid_device* dev = open_panel();
    ASSERT_NE(dev, nullptr);
    unsigned char buf[64];
    // The handle is non-blocking and nothing is pending, so the read returns 0 instead of waiting.
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), 0);  // nothing pending, non-blocking

    std::uint8_t counter = 0;
    write_all(dev, flatten(startup_calls(PFP7, counter)));
    Display d = text_display({"", "", "", "      VIRTUAL PANEL"}, 'c');
    // With 24-character rows (row 3 below is 24 characters long), index 24 * 13 is row 13, column
    // 0. The two flags are the ones read back below as size 'S' and inverse 'I'.
    d[24 * 13] = Cell{U'\u2190', 'w', true, true};
    write_all(dev, frame_reports(encode_frame(d)));
    write_all(dev, {light_message(PFP7, 7, 1), light_message(PFP7, 1, 180), light_message(PFP7, 0, 180)});

    ScreenDump screen = client->screen();
    EXPECT_EQ(screen[3].text, "      VIRTUAL PANEL     ");
    // There is one colour letter per cell; cells 6 to 12 hold "VIRTUAL" in the colour passed to
    // text_display.
    EXPECT_EQ(screen[3].colours.substr(6, 7), "ccccccc");
    // The arrow takes three bytes in UTF-8, so substr(0, 3) is exactly the first cell's character.
    EXPECT_EQ(screen[13].text.substr(0, 3), "\u2190");
    EXPECT_EQ(screen[13].sizes[0], 'S');
    EXPECT_EQ(screen[13].inverse[0], 'I');
    EXPECT_EQ(client->leds().at("EXEC"), 1);
    EXPECT_EQ(client->leds().at("MSG"), 0);
    EXPECT_EQ(client->brightness().at("screen"), 180);
    EXPECT_EQ(client->stat("violations"), 0) << ::testing::PrintToString(client->violations());
    EXPECT_EQ(client->stat("frames"), 1);
    // This is an exact count of the command reports received, so any change to startup_calls or to
    // frame encoding changes it.
    EXPECT_EQ(client->stat("command_reports"), 462);
    EXPECT_EQ(client->stat("ready"), 1);
    hid_close(dev);
}

TEST_F(RoundTrip, PressedKeysArriveAsRepeatedReportsThenARelease) {
    hid_device* dev = open_panel();
    ASSERT_NE(dev, nullptr);
    // The press runs on its own thread so that this thread can read the reports while the key is
    // held.
    std::thread presser([this] { client->press("EXEC", 0.1); });
    std::vector<Report> got = read_click(dev);
    presser.join();
    // At least two reports carrying the bit, plus the release.
    ASSERT_GE(got.size(), 3u);
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
        EXPECT_EQ(got[i][0], 1);
        EXPECT_EQ(got[i][4], 0x01) << i;  // EXEC: byte 4, bit 0
    }
    EXPECT_EQ(got.back()[4], 0);
    hid_close(dev);
}

// The reader blocks on its own handle for up to 20 s. Writes on the other handle must get through
// meanwhile, and the key press must wake the read well before its time-out.
TEST_F(RoundTrip, ReadWaitingOnItsOwnHandleLetsWritesThroughAndReturnsOnAKeyReport) {
    // A program that reads while it writes opens the panel twice, as hidapi requires.
    hid_device* dev = open_panel();
    hid_device* reading = open_panel();
    ASSERT_NE(dev, nullptr);
    ASSERT_NE(reading, nullptr);
    std::atomic<bool> read_done{false};
    int n = 0;
    unsigned char buf[64] = {};
    std::thread reader([&] {
        n = hid_read_timeout(reading, buf, sizeof buf, 20000);
        read_done = true;
    });
    // Without this pause the writes could finish before the read has started waiting, and the test
    // would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the read start waiting
    std::uint8_t counter = 0;
    write_all(dev, flatten(startup_calls(PFP7, counter)));
    EXPECT_FALSE(read_done) << "the writes went through while the read waited";
    client->press("EXEC", 0.05);
    reader.join();
    ASSERT_GT(n, 0) << "the read returned with the key's report, not at its time-out";
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[4], 0x01);  // EXEC: byte 4, bit 0
    EXPECT_EQ(client->stat("violations"), 0) << ::testing::PrintToString(client->violations());
    // Two open handles from one process count as one session but two open sessions.
    EXPECT_EQ(client->stat("sessions"), 1) << "the two handles of one program are one user of the panel";
    EXPECT_EQ(client->stat("open_sessions"), 2);
    EXPECT_EQ(client->stat("ready"), 1);

    // The writing handle got the key's reports too, as every open hidraw file does.
    std::vector<Report> also = read_click(dev);
    ASSERT_FALSE(also.empty());
    EXPECT_EQ(also.front()[4], 0x01);
    hid_close(reading);
    hid_close(dev);
}

TEST_F(RoundTrip, TwoCallsAtOnceOnOneHandleStopTheProgramLoudly) {
    // The threadsafe style re-runs the test binary for the death statement, including the
    // fixture's SetUp, which is needed because the statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            hid_device* dev = open_panel();
            if (!dev) std::exit(0);  // not the death looked for: the test fails
            std::thread reader([dev] {
                unsigned char buf[64];
                hid_read_timeout(dev, buf, sizeof buf, 20000);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Report r = light_message(PFP7, 7, 1);
            hid_write(dev, r.data(), r.size());
            reader.join();
        },
        "hid_write called on a device while hid_read_timeout runs on it");
}

TEST_F(RoundTrip, UnpluggedPanelFailsReadsAndWritesUntilReopenedAfterPlug) {
    hid_device* dev = open_panel();
    ASSERT_NE(dev, nullptr);
    std::uint8_t counter = 0;
    // One packed call is written before the unplug.
    write_all(dev, pack_call({command(PFP7, 0x1E, {})}, counter));

    client->unplug();
    unsigned char buf[64] = {};
    // After the unplug, the old handle's reads and writes both return -1 and hid_error mentions
    // the disconnection. The panel is neither listed nor openable by its path.
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), -1);
    EXPECT_NE(std::wstring(hid_error(dev)).find(L"disconnected"), std::wstring::npos);
    Report r = light_message(PFP7, 7, 1);
    EXPECT_EQ(hid_write(dev, r.data(), r.size()), -1);
    EXPECT_EQ(hid_enumerate(0x4098, 0), nullptr);
    EXPECT_EQ(hid_open_path("virtual-panel"), nullptr);
    // The stale handle still has to be closed.
    hid_close(dev);

    client->plug();
    hid_device* again = open_panel();
    ASSERT_NE(again, nullptr);
    counter = 0;  // a new bridge run counts from 1 again
    write_all(again, flatten(startup_calls(PFP7, counter)));
    EXPECT_EQ(client->stat("violations"), 0) << ::testing::PrintToString(client->violations());
    EXPECT_EQ(client->stat("ready"), 1);
    // One session before the unplug and one after it.
    EXPECT_EQ(client->stat("sessions"), 2);
    hid_close(again);
}

TEST_F(RoundTrip, ClosedPanelProcessLooksLikeNoDevice) {
    hid_device* dev = open_panel();
    ASSERT_NE(dev, nullptr);
    // The client is dropped first so that it is not connected while the servers stop. Stopping
    // both makes the panel look like a process that has exited.
    client.reset();
    control->stop();
    hid->stop();
    unsigned char buf[64];
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), -1);
    EXPECT_EQ(hid_enumerate(0x4098, 0), nullptr);
    hid_close(dev);
}

TEST_F(RoundTrip, ControlCommandsRefuseNonsense) {
    // An unknown key name, a character with no key, an unknown command and png without a renderer
    // must all fail; help must succeed.
    ControlResult r = client->command("press NOSUCHKEY");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("unknown key"), std::string::npos);
    EXPECT_FALSE(client->command("type a*b").ok);
    EXPECT_FALSE(client->command("frobnicate").ok);
    EXPECT_FALSE(client->command("png /tmp/x.png").ok);  // no renderer without Qt
    EXPECT_TRUE(client->command("help").ok);
}

TEST_F(RoundTrip, SeveralPanelsAreListedTogetherAndEachPathOpensItsOwnPanel) {
    // A second panel, a First Officer's with its own path and serial number, beside the
    // fixture's: the library is given both sockets.
    const std::string second_socket = dir + "/fo.sock";
    // A second product id, so this panel can be listed on its own by enumerating 0xBB3F.
    VirtualPanel fo(0xBB3F);
    fo.set_path_and_serial("virtual-panel-fo", "VPANEL-FO");
    HidServer fo_hid(fo, second_socket);
    std::string error;
    ASSERT_TRUE(fo_hid.start(error)) << error;
    ::setenv("TORVANE_VIRTUAL_PANEL", (socket + ":" + second_socket).c_str(), 1);

    std::vector<std::pair<std::string, std::wstring>> seen;
    hid_device_info* all = hid_enumerate(0x4098, 0);
    for (const hid_device_info* d = all; d; d = d->next) seen.emplace_back(d->path, d->serial_number);
    hid_free_enumeration(all);
    // The fixture's panel keeps its default path and serial. Entries come out in the order the
    // sockets appear in the variable.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::wstring>>{{"virtual-panel", L"VPANEL-0001"},
                                                                        {"virtual-panel-fo", L"VPANEL-FO"}}));
    hid_device_info* only_fo = hid_enumerate(0x4098, 0xBB3F);
    ASSERT_NE(only_fo, nullptr);
    EXPECT_EQ(std::string(only_fo->path), "virtual-panel-fo");
    EXPECT_EQ(only_fo->next, nullptr);
    hid_free_enumeration(only_fo);

    hid_device* dev = hid_open_path("virtual-panel-fo");
    ASSERT_NE(dev, nullptr);
    Report r = light_message(PFP7, 7, 1);
    EXPECT_EQ(hid_write(dev, r.data(), r.size()), static_cast<int>(r.size()));
    // This panel has no control server, so its counters are read from the object directly.
    EXPECT_EQ(fo.stats().open_sessions, 1);
    EXPECT_EQ(client->stat("open_sessions"), 0) << "the Captain's panel was opened instead";
    hid_close(dev);
    EXPECT_EQ(hid_open_path("virtual-panel-nowhere"), nullptr);
    // Stopped explicitly before fo and fo_hid leave scope.
    fo_hid.stop();
}

}  // namespace
}  // namespace torvane::vpanel
