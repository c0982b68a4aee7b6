// SPDX-License-Identifier: MIT
// A panel chosen while the settings file cannot be written: the supervisor on a real
// bridge thread, real bridge runs, the in-memory panels and a real TCP server.

#include <gmock/gmock.h>

#include "bridge/bridge_run.hpp"
#include "psx_test_server.hpp"
#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* KEY_LOOP_BANNER = "│ CDU-ALTN  ALTN page mode    │";

class UnsavedChoiceRun : public SupervisorFixture {
protected:
    ~UnsavedChoiceRun() override {
        // The runs use the server: end them before it goes.
        session.bridge_control.request_shutdown();
        window.thread.join();
    }

    BridgeRun real_run() {
        BridgeRunOptions options{session.clock, session.hid_backend};
        options.display_sleep = [](double) {};
        options.welcome_seconds = 0.0;
        options.psx_connect_retry_delay = 0.2;
        return supervised_bridge_run(session, options);
    }

    // Light-control messages (report id 02) carry the destination id in bytes 1 and 2.
    static std::set<DestId> light_destinations(const MemoryPanel& panel) {
        std::set<DestId> dests;
        for (const auto& w : panel.written())
            if (w.bytes.size() >= 3 && w.bytes[0] == 0x02) dests.insert(DestId{w.bytes[1], w.bytes[2]});
        return dests;
    }

    PsxTestServer server;
};

TEST_F(UnsavedChoiceRun, ChosenPanelIsDrivenByEveryRunOfThisProcess) {
    const std::string file = "[PSX]\nhost = 127.0.0.1\nport = " + std::to_string(server.port()) +
                             "\n\n[FMC]\nPID = BB37\nDID = 33BB\n";
    write_config(file);
    fs::permissions(session.settings.file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto chosen = backend.plug(0xBB40);  // the file names BB37, which is not connected

    start_bridge_thread(window, real_run());
    ASSERT_TRUE(log_capture.wait_for(KEY_LOOP_BANNER, 10s)) << "the first run did not reach its key loop";
    EXPECT_TRUE(log_capture.contains("[CONFIG] failed to save device PFP4 First Officer (PID=BB40 DID=34BB)"));
    EXPECT_FALSE(log_capture.contains("WINCTRL CDU not found"));
    EXPECT_EQ(light_destinations(*chosen), (std::set<DestId>{{0x34, 0xBB}}));

    // The panel is lost and comes back, now together with the one the file names. The run
    // ends as unplugged and the supervisor starts the next one: still the chosen panel.
    backend.unplug_all();
    const auto file_panel = backend.plug(0xBB37);
    const auto chosen_again = backend.plug(0xBB40);
    ASSERT_TRUE(eventually([&] { return log_capture.count(KEY_LOOP_BANNER) >= 2; }, 15s))
        << "the second run did not reach its key loop";
    EXPECT_EQ(log_capture.count("[HID] CDU disconnected"), 1);
    EXPECT_FALSE(log_capture.contains("WINCTRL CDU not found"));
    EXPECT_EQ(light_destinations(*chosen_again), (std::set<DestId>{{0x34, 0xBB}}));
    EXPECT_EQ(file_panel->written_count(), 0u);
    EXPECT_EQ(log_capture.count("[HID] auto-selected"), 1);

    window.request_stop();
    ASSERT_TRUE(eventually([&] { return !window.thread.alive(); }));
    window.thread.join();
    EXPECT_EQ(config_text(), file);  // the end-of-run saves were refused too
    EXPECT_TRUE(log_capture.contains("[CONFIG] failed to save runtime settings: IOError: cannot write"));
}

}  // namespace
}  // namespace torvane::testing
