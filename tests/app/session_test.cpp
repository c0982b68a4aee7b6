// SPDX-License-Identifier: MIT
// Sessions built with parts of their own: each scans the bus it was given, ages its scan
// cache by its own clock, keeps its panel locks in its own folder and has its own stop and
// status log. Two of them in one process share none of it.

#include <gmock/gmock.h>

#include "app/program/program_start.hpp"
#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

using Pids = std::set<std::uint16_t>;

class SessionTest : public SupervisorFixture {};

TEST_F(SessionTest, ASessionUsesThePartsItWasBuiltWithAndTheProgramsAreTheSystems) {
    backend.plug(0xBB37);
    EXPECT_EQ(&session.hid_backend, &backend);
    EXPECT_EQ(&session.clock, &clock);
    EXPECT_EQ(session.lock_folder(), dir_ / "locks");
    EXPECT_EQ(session.usb_scan.pids(true), Pids{0xBB37});
    ASSERT_TRUE(session.panel_claim.claim(0xBB37));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "locks" / panel_lock_file_name("path:memory://0")));

    const Session program{system_session_parts()};
    EXPECT_EQ(&program.hid_backend, &hidapi_backend());
    EXPECT_EQ(&program.clock, &steady_timer_clock());
    EXPECT_EQ(program.lock_folder(), panel_lock_folder());
}

TEST_F(SessionTest, TwoSessionsSideBySideShareNoScanNoClaimNoStopAndNoLog) {
    MemoryHidBackend other_bus;
    ManualClock other_clock;
    Session other{SessionParts{other_bus, other_clock, dir_ / "other-locks"}};
    // Both buses name their first panel memory://0: the same lock name, in two folders.
    backend.plug(0xBB37);
    other_bus.plug(0xBB35);
    EXPECT_EQ(session.usb_scan.pids(false), Pids{0xBB37});
    EXPECT_EQ(other.usb_scan.pids(false), Pids{0xBB35});

    // Each cache ages by its own session's clock.
    backend.plug(0xBB3C);
    other_bus.plug(0xBB36);
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(session.usb_scan.pids(false), (Pids{0xBB37, 0xBB3C}));
    EXPECT_EQ(other.usb_scan.pids(false), Pids{0xBB35}) << "the other session's scan is still young";
    session.usb_scan.forget();
    EXPECT_EQ(other.usb_scan.pids(false), Pids{0xBB35}) << "forgetting one cache forgot the other's";

    ASSERT_TRUE(session.panel_claim.claim(0xBB37));
    ASSERT_TRUE(other.panel_claim.claim(0xBB35)) << "one session's lock held the other's panel";
    EXPECT_EQ(other.panel_claim.panels_in_use(), Pids{});
    session.panel_claim.release();
    EXPECT_FALSE(session.panel_claim.held());
    EXPECT_TRUE(other.panel_claim.held()) << "one session's release dropped the other's claim";

    other.bridge_control.request_shutdown();
    EXPECT_TRUE(other.bridge_control.shutdown_requested());
    EXPECT_FALSE(session.bridge_control.shutdown_requested());
    other.panel_claim.release();

    // Each has its own status log: its lines, its sink and its debug switch.
    LogCapture other_log(other.status, /*debug=*/false);
    other.status.log("[HID] the other session's line");
    session.status.log("[HID] this session's line");
    EXPECT_TRUE(session.status.debug()) << "switching the other's debug logging off switched this one's";
    EXPECT_THAT(other_log.lines(), ::testing::ElementsAre("[HID] the other session's line"));
    EXPECT_FALSE(log_capture.contains("the other session's line"));
    EXPECT_TRUE(log_capture.contains("[HID] this session's line"));
}

}  // namespace
}  // namespace torvane::testing
