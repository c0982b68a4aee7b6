// SPDX-License-Identifier: MIT
// One program per panel: the supervisor's choice takes the panel's lock and keeps it
// through the run; panels held by another program are skipped, or waited for when they
// are the configured one. "Another program" is a lock the test takes itself: a second
// lock on the same file is refused within one process as well.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "app/panel_choice/panel_lock.hpp"
#include "panel_choice/runtime_device.hpp"
#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

class PanelClaimTest : public SupervisorFixture {
protected:
    // The HID paths of the connected panels of one product id, in enumeration order.
    std::vector<std::string> paths_of(std::uint16_t pid) {
        std::vector<std::string> out;
        for (const auto& info : backend.enumerate(0x4098, pid)) out.push_back(info.path);
        return out;
    }
    std::unique_ptr<PanelLock> hold(const std::string& path) { return PanelLock::try_take(session.lock_folder(), "path:" + path); }
    bool free_for_others(const std::string& path) { return hold(path) != nullptr; }
};

TEST_F(PanelClaimTest, AutomaticChoiceSkipsAPanelHeldByAnotherProgramAndLocksItsOwn) {
    backend.plug(0xBB35);
    backend.plug(0xBB37);
    const auto other = hold(paths_of(0xBB35).at(0));
    ASSERT_NE(other, nullptr);

    const DeviceChoice* chosen = resolve_connected_device(session);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->product_id, 0xBB37);
    EXPECT_THAT(log_capture.lines(), ::testing::ElementsAre("[HID] PFP3N Captain is in use by another program",
                                                           "[HID] auto-selected PFP7 Captain (PID=BB37 DID=33BB)"));
    EXPECT_EQ(config_value("PID"), "BB37");
    EXPECT_EQ(session.device.path.load(), paths_of(0xBB37).at(0)) << "the run must open the locked panel";
    EXPECT_TRUE(session.panel_claim.held());
    EXPECT_FALSE(free_for_others(paths_of(0xBB37).at(0)));

    session.panel_claim.release();
    EXPECT_TRUE(free_for_others(paths_of(0xBB37).at(0)));
    EXPECT_EQ(session.device.path.load(), "");
}

TEST_F(PanelClaimTest, AConfiguredPanelInUseIsWaitedForNotReplaced) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    backend.plug(0xBB35);
    backend.plug(0xBB37);
    auto other = hold(paths_of(0xBB37).at(0));
    ASSERT_NE(other, nullptr);

    EXPECT_EQ(resolve_connected_device(session), nullptr);
    EXPECT_EQ(resolve_connected_device(session), nullptr);
    EXPECT_EQ(log_capture.count("[HID] PFP7 Captain is in use by another program"), 1) << "said once, not every scan";
    EXPECT_EQ(log_capture.count("auto-selected"), 0);
    EXPECT_EQ(config_value("PID"), "BB37");
    EXPECT_FALSE(session.panel_claim.held());
    EXPECT_TRUE(free_for_others(paths_of(0xBB35).at(0))) << "a panel refused must leave no lock behind";

    other.reset();
    const DeviceChoice* chosen = resolve_connected_device(session);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->product_id, 0xBB37);
    EXPECT_EQ(log_capture.count("[HID] PFP7 Captain is in use by another program"), 1);
}

TEST_F(PanelClaimTest, OfTwoPanelsOfOneModelTheFreeOneIsClaimedAndOpened) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    backend.plug(0xBB37);
    backend.plug(0xBB37);
    const auto paths = paths_of(0xBB37);
    ASSERT_EQ(paths.size(), 2u);
    const auto other = hold(paths[0]);
    ASSERT_NE(resolve_connected_device(session), nullptr);
    EXPECT_EQ(session.device.path.load(), paths[1]);
    EXPECT_EQ(log_capture.count("in use"), 0) << "a model with a free panel is not in use";
}

// A lock that cannot be taken cannot tell whether another program drives the panel, and
// two programs on one panel send every key twice: such a panel counts as in use.
TEST_F(PanelClaimTest, APanelWhoseLockCannotBeTakenIsWaitedForNeverRunWithoutALock) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    { std::ofstream(dir_ / "not-a-folder").put('x'); }
    // A session whose lock folder is a file: no lock can be taken.
    Session unlockable{SessionParts{backend, clock, dir_ / "not-a-folder"}};
    unlockable.settings.set_file(session.settings.file());
    load_settings(unlockable);
    LogCapture unlockable_log(unlockable.status);
    backend.plug(0xBB35);
    backend.plug(0xBB37);

    EXPECT_EQ(resolve_connected_device(unlockable), nullptr);
    EXPECT_EQ(resolve_connected_device(unlockable), nullptr);
    const std::string why = "[HID] PFP7 Captain counts as in use: its lock cannot be taken: IOError: "
                            "cannot create the lock folder '" + (dir_ / "not-a-folder").string() + "': ";
    EXPECT_THAT(unlockable_log.lines(), ::testing::ElementsAre(::testing::StartsWith(why)))
        << "said once, with the reason";
    EXPECT_FALSE(unlockable.panel_claim.held());
    EXPECT_EQ(session.device.path.load(), "");
    EXPECT_EQ(config_value("PID"), "BB37") << "the configured panel is waited for, not replaced";
    EXPECT_EQ(unlockable.panel_claim.panels_in_use(), (std::set<std::uint16_t>{0xBB35, 0xBB37}));

    // Once the lock can be used (the session with the usable folder), the panel is taken,
    // with its lock.
    ASSERT_NE(resolve_connected_device(session), nullptr);
    EXPECT_TRUE(session.panel_claim.held());
    EXPECT_FALSE(free_for_others(paths_of(0xBB37).at(0)));
}

TEST_F(PanelClaimTest, TheAutomaticChoiceSkipsAPanelWhoseLockCannotBeTakenAndSaysWhyAgainWhenItChanges) {
    backend.plug(0xBB35);
    backend.plug(0xBB37);
    const fs::path blocked = dir_ / "locks" / panel_lock_file_name("path:" + paths_of(0xBB35).at(0));
    fs::create_directories(blocked);  // a folder where the lock file should be
    const DeviceChoice* chosen = resolve_connected_device(session);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->product_id, 0xBB37);
    EXPECT_THAT(log_capture.lines(),
                ::testing::ElementsAre("[HID] PFP3N Captain counts as in use: its lock cannot be taken: IOError: '" +
                                           blocked.string() + "' is a folder, not a lock file",
                                       "[HID] auto-selected PFP7 Captain (PID=BB37 DID=33BB)"));

    // The folder goes, another program takes the panel: a new reason, said once more.
    session.panel_claim.release();
    fs::remove(blocked);
    auto other = hold(paths_of(0xBB35).at(0));
    write_config("[FMC]\nPID = BB35\nDID = 31BB\n");
    EXPECT_EQ(resolve_connected_device(session), nullptr);
    EXPECT_EQ(resolve_connected_device(session), nullptr);
    EXPECT_EQ(log_capture.count("[HID] PFP3N Captain is in use by another program"), 1);
}

TEST_F(PanelClaimTest, InUseForTheSettingsPanelMeansEveryPanelOfTheModelHeldByAnother) {
    backend.plug(0xBB35);  // held by another program
    backend.plug(0xBB37);  // two of them, one held by another program
    backend.plug(0xBB37);
    backend.plug(0xBB3F);  // ours
    auto other_35 = hold(paths_of(0xBB35).at(0));
    const auto other_37 = hold(paths_of(0xBB37).at(0));
    session.usb_scan.pids(true);
    ASSERT_TRUE(session.panel_claim.claim(0xBB3F));

    EXPECT_EQ(session.panel_claim.panels_in_use(), (std::set<std::uint16_t>{0xBB35}));
    EXPECT_FALSE(free_for_others(paths_of(0xBB3F).at(0))) << "asking must not drop this program's own lock";

    other_35.reset();
    EXPECT_EQ(session.panel_claim.panels_in_use(), (std::set<std::uint16_t>{0xBB35})) << "the locks are tried again with a new scan only";
    session.usb_scan.pids(true);
    EXPECT_EQ(session.panel_claim.panels_in_use(), std::set<std::uint16_t>{});
}

TEST(PanelLockName, SerialNumberWhereThePanelHasOneElseThePath) {
    HidDeviceInfo info;
    info.path = "/dev/hidraw2";
    info.vendor_id = 0x4098;
    info.product_id = 0xBB3F;
    EXPECT_EQ(panel_lock_name(info), "path:/dev/hidraw2");
    info.serial_number = "WC-0042";
    EXPECT_EQ(panel_lock_name(info), "serial:4098:BB3F:WC-0042");
}

class PanelClaimLoopTest : public PanelClaimTest {
protected:
    PanelClaimLoopTest() { session.window.store(&window); }
    void close_and_join() {
        window.request_stop();
        ASSERT_TRUE(eventually([&] { return !window.thread.alive(); }));
        window.thread.join();
    }
};

TEST_F(PanelClaimLoopTest, TheLockIsHeldFromTheChoiceUntilTheRunHasEnded) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    backend.plug(0xBB37);
    const std::string path = paths_of(0xBB37).at(0);
    std::vector<bool> free_during_run;
    std::vector<std::string> path_during_run;
    FakeRun run(session, backend);
    start_bridge_thread(window, [&](StopToken stop, const std::function<void()>& on_panel_lost) {
        free_during_run.push_back(free_for_others(path));
        path_during_run.push_back(session.device.path.load());
        return run.fn()(stop, on_panel_lost);
    });
    ASSERT_TRUE(run.wait_runs(1));
    EXPECT_FALSE(free_for_others(path));
    close_and_join();
    EXPECT_EQ(free_during_run, std::vector<bool>{false});
    EXPECT_EQ(path_during_run, std::vector<std::string>{path});
    EXPECT_TRUE(free_for_others(path)) << "released once the run has ended";
}

TEST_F(PanelClaimLoopTest, AConfiguredPanelInUseIsTakenOnceTheOtherProgramLetsItGo) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    backend.plug(0xBB35);
    backend.plug(0xBB37);
    auto other = hold(paths_of(0xBB37).at(0));
    FakeRun run(session, backend);
    start_bridge_thread(window, run.fn());
    ASSERT_TRUE(eventually([&] { return log_capture.contains("[HID] Waiting for WINCTRL CDU..."); }));
    const auto lines = log_capture.lines();
    const auto in_use = index_of(lines, "[HID] PFP7 Captain is in use by another program");
    ASSERT_GE(in_use, 0);
    EXPECT_LT(in_use, index_of(lines, "[HID] Waiting for WINCTRL CDU..."));
    // Scan after scan, the panel is still held: no run, and the other panel is not taken.
    ASSERT_TRUE(clock.wait_for_waits(1));
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(clock.wait_for_waits(2));
    EXPECT_EQ(run.runs(), 0) << "ran while another program held the panel";
    EXPECT_TRUE(free_for_others(paths_of(0xBB35).at(0)));

    other.reset();
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(run.wait_runs(1));
    EXPECT_EQ(run.pids(), std::vector<std::uint16_t>{0xBB37});
    EXPECT_TRUE(log_capture.contains("[HID] detected PFP7 Captain"));
    close_and_join();
}

}  // namespace
}  // namespace torvane::testing
