// SPDX-License-Identifier: MIT
// Choosing the panel to run with: the device table, the configured product id, the USB
// scan and its cache, automatic selection and the waiting messages.

#include <gmock/gmock.h>

#include "panel_choice/runtime_device.hpp"
#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Row i of DEVICE_CHOICES holds model i / 3 and seat i % 3, and its product id is 0xBB35 + model +
// 4 * seat, so ids are not in table order. For example, i = 4 gives model 1 and seat 1, so PID
// 0xBB3A and dest 0x32BB, the "MCDU Observer" row used below.
TEST(DeviceTable, IdsFollowModelAndSeatAndLookupFindsEachRow) {
    for (std::size_t i = 0; i < DEVICE_CHOICES.size(); ++i) {
        const auto& row = DEVICE_CHOICES[i];
        const int model = static_cast<int>(i / 3), seat = static_cast<int>(i % 3);
        EXPECT_EQ(row.product_id, 0xBB35 + model + 4 * seat) << row.label;
        EXPECT_EQ(parse_dest_id(row.dest_id), (DestId{static_cast<std::uint8_t>(0x31 + model), 0xBB})) << row.label;
        // The lookup must return the address of the row itself, not an equal copy, because the
        // later tests compare pointers with choice().
        EXPECT_EQ(device_choice_by_pid(row.product_id), &row) << row.label;
    }
    // 0xBB34 is one below the lowest id and 0xBB41 is one above the highest (model 3, seat 2 gives
    // 0xBB40).
    EXPECT_EQ(device_choice_by_pid(0xBB34), nullptr);
    EXPECT_EQ(device_choice_by_pid(0xBB41), nullptr);
    // A value wider than 16 bits must not match, even though its low 16 bits are 0xBB37.
    EXPECT_EQ(device_choice_by_pid(0x1BB37), nullptr);
}

class DeviceChoiceTest : public SupervisorFixture {};

// One settings file text and the PID that configured_device_pid should report for it.
struct ConfiguredCase {
    const char* name;
    // nullptr means no file is written at all, which is not the same as an empty file.
    const char* file;  // nullptr: no file
    std::optional<std::uint16_t> expected;
};

// The accepted form is a hex value with an optional 0x or 0X prefix, in either case, with blanks
// around it and after an = or a colon. The key's case does not matter, but the section name
// "[FMC]" must match exactly. A valid value that is not a row of the table still gives nullopt.
TEST_F(DeviceChoiceTest, ConfiguredPidOnlyWhenItNamesASupportedPanel) {
    const ConfiguredCase cases[] = {
        {"no file", nullptr, std::nullopt},
        {"plain hex", "[FMC]\nPID = BB3C\n", 0xBB3C},
        {"0x prefix, lower case", "[FMC]\npid=0xbb40\n", 0xBB40},
        {"blanks and colon", "[FMC]\n  Pid :  0XBB36  \n", 0xBB36},
        {"not hexadecimal", "[FMC]\nPID = BBZ7\n", std::nullopt},
        {"empty value", "[FMC]\nPID =\n", std::nullopt},
        {"bare prefix", "[FMC]\nPID = 0x\n", std::nullopt},
        {"negative", "[FMC]\nPID = -BB37\n", std::nullopt},
        {"not in the table", "[FMC]\nPID = 0x1234\n", std::nullopt},
        {"too large", "[FMC]\nPID = 1BB37\n", std::nullopt},
        {"section name case matters", "[fmc]\nPID = BB37\n", std::nullopt},
        {"key missing", "[FMC]\nDID = 33BB\n", std::nullopt},
        {"other lines a strict reader rejects", "[GUI]\nFULL_X = 1\nFULL_X = 2\n[FMC]\nPID = BB3F\n", 0xBB3F},
    };
    for (const auto& c : cases) {
        // Each case starts without a file, so a file left by the case before cannot decide this
        // result.
        std::filesystem::remove(session.settings.file());
        if (c.file) write_config(c.file);
        EXPECT_EQ(configured_device_pid(session), c.expected) << c.name;
    }
}

TEST_F(DeviceChoiceTest, UnreadableSettingsFileCountsAsNoneConfigured) {
    // Reading fails because a folder stands at the path, and the failure must come back as nullopt
    // rather than escape as an error.
    std::filesystem::create_directories(session.settings.file());  // a folder where the file should be
    EXPECT_EQ(configured_device_pid(session), std::nullopt);
}

// With no file and exactly one supported panel connected, that panel is logged once, its PID and
// DID are written to the file, and the runtime device is set. The runtime label is the short "MCDU
// OBS", not the table's full label.
TEST_F(DeviceChoiceTest, NoFileAndOnePanelIsAutoSelectedLoggedAndSaved) {
    backend.plug(0xBB3A);
    const DeviceChoice* chosen = resolve_connected_device(session);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->label, "MCDU Observer");
    EXPECT_THAT(log_capture.lines(), ElementsAre("[HID] auto-selected MCDU Observer (PID=BB3A DID=32BB)"));
    EXPECT_EQ(config_value("PID"), "BB3A");
    EXPECT_EQ(config_value("DID"), "32BB");
    EXPECT_EQ(session.device.product_id.load(), 0xBB3A);
    EXPECT_EQ(session.device.dest.load(), (DestId{0x32, 0xBB}));
    EXPECT_EQ(session.device.label.load(), "MCDU OBS");
}

// A configured panel that is present wins over the others, and the file stays byte for byte as
// written, including its comment and the lower-case value.
TEST_F(DeviceChoiceTest, ConfiguredPanelAmongOthersIsUsedWithoutSavingOrLogging) {
    const std::string file = "# my panel\n[FMC]\nPID = 0xbb3e\nDID = 32BB\n";
    write_config(file);
    backend.plug(0xBB35);
    backend.plug(0xBB3E);
    backend.plug(0xBB36);
    const DeviceChoice* chosen = resolve_connected_device(session);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->product_id, 0xBB3E);
    EXPECT_THAT(log_capture.lines(), IsEmpty());
    EXPECT_EQ(config_text(), file);
    EXPECT_EQ(session.device.product_id.load(), 0xBB3E);
    EXPECT_EQ(session.device.label.load(), "MCDU FO");
}

// Without a configured PID, the first row of the table that is connected is picked, whatever order
// the bus lists the panels in.
TEST_F(DeviceChoiceTest, TableOrderWinsWhenNoneIsConfigured) {
    backend.plug(0xBB36);  // MCDU Captain, listed first on the bus
    backend.plug(0xBB35);  // PFP3N Captain, first in the table
    const DeviceChoice* chosen = resolve_connected_device(session);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->label, "PFP3N Captain");
    EXPECT_EQ(config_value("PID"), "BB35");
    EXPECT_EQ(config_value("DID"), "31BB");
}

// An invalid PID counts as none configured. Saving overwrites PID and DID but keeps the other keys
// of the section, such as ACTIVE_CDU.
TEST_F(DeviceChoiceTest, UnusableConfiguredValueIsReplacedByTheConnectedPanel) {
    write_config("[FMC]\nPID = 0x1234\nDID = 99BB\nACTIVE_CDU = R\n");
    backend.plug(0xBB37);
    ASSERT_NE(resolve_connected_device(session), nullptr);
    EXPECT_TRUE(log_capture.contains("[HID] auto-selected PFP7 Captain (PID=BB37 DID=33BB)"));
    EXPECT_EQ(config_value("PID"), "BB37");
    EXPECT_EQ(config_value("DID"), "33BB");
    EXPECT_EQ(config_value("ACTIVE_CDU"), "R");
}

// Only the vendor's supported ids count. With none found, the file is not even created and nothing
// is logged.
TEST_F(DeviceChoiceTest, NoSupportedPanelGivesNoneAndSavesNothing) {
    backend.plug(0xBB37, 0x1234);  // a supported id under another vendor
    backend.plug(0x0001);          // another product of the vendor
    EXPECT_EQ(resolve_connected_device(session), nullptr);
    EXPECT_FALSE(std::filesystem::exists(session.settings.file()));
    EXPECT_THAT(log_capture.lines(), IsEmpty());
}

// A regular file standing where the settings folder should be makes the save fail. The save error
// is logged before the auto-selected line, and the choice is applied anyway.
TEST_F(DeviceChoiceTest, FailedSaveIsLoggedAndTheChoiceStillApplies) {
    std::ofstream(dir_ / "not_a_folder") << "x";
    session.settings.set_file(dir_ / "not_a_folder" / "torvane.ini");
    backend.plug(0xBB40);
    const DeviceChoice* chosen = resolve_connected_device(session);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->product_id, 0xBB40);
    const auto lines = log_capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] failed to save device PFP4 First Officer (PID=BB40 DID=34BB): IOError: "))
        << lines[0];
    EXPECT_EQ(lines[1], "[HID] auto-selected PFP4 First Officer (PID=BB40 DID=34BB)");
    EXPECT_EQ(session.device.product_id.load(), 0xBB40);
    EXPECT_EQ(session.device.dest.load(), (DestId{0x34, 0xBB}));
    // The run that follows starts from the settings; it must look for this panel too.
    EXPECT_EQ(load_config(session).product_id, 0xBB40);
    // load_config must keep the unsaved choice's dest as well as its PID.
    EXPECT_EQ(session.device.dest.load(), (DestId{0x34, 0xBB}));
}

// load_config falls back to 0xBB37 wherever configured_device_pid gives nullopt. Leading zeros are
// accepted, but five significant digits, a sign or an inner blank are rejected by both readers.
TEST_F(DeviceChoiceTest, SupervisorAndRunReadPidAlike) {
    // The supervisor picks the panel and the run then searches for the PID it reads
    // itself: when the two readings differ, the panel the supervisor chose is "not found".
    const struct {
        const char* value;
        std::optional<std::uint16_t> pid;
    } cases[] = {
        {"00BB3F", 0xBB3F}, {"0x00bb3f", 0xBB3F}, {"  bb3f  ", 0xBB3F}, {"0XBB3F", 0xBB3F}, {"1BB3F", std::nullopt},
        {"+BB3F", std::nullopt}, {"-BB3F", std::nullopt}, {"BB 3F", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        write_config(std::string("[FMC]\nPID = ") + c.value + "\nDID = 33BB\n");
        EXPECT_EQ(configured_device_pid(session), c.pid) << c.value;
        EXPECT_EQ(load_config(session).product_id, c.pid.value_or(0xBB37)) << c.value;
    }

    write_config("[FMC]\nPID = 00BB3F\nDID = 33BB\n");
    backend.plug(0xBB37);
    backend.plug(0xBB3F);
    // choice() returns the table row, so this checks that the configured row is the one picked.
    ASSERT_EQ(resolve_connected_device(session), &choice(0xBB3F));
    EXPECT_EQ(load_config(session).product_id, 0xBB3F);
    EXPECT_EQ(session.device.product_id.load(), 0xBB3F);
}

// The read-only file makes the save fail. The choice is then held in the process, overriding the
// file for configured_device_pid and load_config alike.
TEST_F(DeviceChoiceTest, ChoiceThatCannotBeSavedHoldsInThisProcessUntilReplaced) {
    namespace fs = std::filesystem;
    const std::string file = "[FMC]\nPID = BB37\nDID = 33BB\n";
    write_config(file);
    // Every write permission is removed, so the save of BB40 fails with the read-only message.
    fs::permissions(session.settings.file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    backend.plug(0xBB40);  // the panel the file names is not connected
    ASSERT_EQ(resolve_connected_device(session), &choice(0xBB40));
    EXPECT_THAT(log_capture.lines(),
                ElementsAre("[CONFIG] failed to save device PFP4 First Officer (PID=BB40 DID=34BB): IOError: cannot "
                            "write '" + session.settings.file().string() + "': the file is read-only; using it anyway",
                            "[HID] auto-selected PFP4 First Officer (PID=BB40 DID=34BB)"));

    // Every run starts from the settings: it must look for the chosen panel.
    session.device.set(0xBB37, DestId{0x33, 0xBB});
    // load_config restores the held choice over the device that was set just before.
    EXPECT_EQ(load_config(session).product_id, 0xBB40);
    EXPECT_EQ(session.device.dest.load(), (DestId{0x34, 0xBB}));
    EXPECT_EQ(session.device.label.load(), "PFP4 FO");

    // The file's panel turns up: the choice made here still stands, quietly.
    backend.plug(0xBB37);
    log_capture.clear();
    // The held BB40 still counts as configured, even though the file names BB37 and BB37 is now
    // connected.
    EXPECT_EQ(configured_device_pid(session), 0xBB40);
    EXPECT_EQ(resolve_connected_device(session), &choice(0xBB40));
    EXPECT_THAT(log_capture.lines(), IsEmpty());
    EXPECT_EQ(config_text(), file);

    // Another choice that cannot be saved either takes its place.
    set_runtime_device(session, choice(0xBB37), true);
    EXPECT_EQ(load_config(session).product_id, 0xBB37);
    // A second unsaved choice replaces the first in the hold.
    set_runtime_device(session, choice(0xBB3C), true);
    EXPECT_EQ(load_config(session).product_id, 0xBB3C);
    EXPECT_EQ(configured_device_pid(session), 0xBB3C);

    // A choice that is saved reaches the file; a file edited by hand afterwards counts from
    // the next start.
    fs::permissions(session.settings.file(), fs::perms::owner_write, fs::perm_options::add);
    set_runtime_device(session, choice(0xBB3A), true);
    EXPECT_EQ(config_value("PID"), "BB3A");
    EXPECT_EQ(load_config(session).product_id, 0xBB3A);
    write_config("[FMC]\nPID = BB36\nDID = 32BB\n");
    // Once a choice has been saved, both readers follow the file again, so the hand-written BB36
    // is seen at once.
    EXPECT_EQ(configured_device_pid(session), 0xBB36);
    EXPECT_EQ(load_config(session).product_id, 0xBB36);
}

// An unforced pids() call rescans only once 3000 ms have passed since the last scan. A forced call
// always enumerates and restarts that age. Ids that are not supported panels are filtered out of
// every result.
TEST_F(DeviceChoiceTest, ScanCacheServesUnforcedScansForThreeSeconds) {
    backend.plug(0xBB35);
    backend.plug(0x0042);  // not a supported panel: never reported
    EXPECT_EQ(session.usb_scan.pids(false), (std::set<std::uint16_t>{0xBB35}));  // nothing cached yet
    EXPECT_EQ(backend.enumerate_calls(), 1);

    backend.plug(0xBB3C);
    // At 2999 ms the cached set is served, so 0xBB3C, plugged in after the scan, is not seen.
    clock.advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(session.usb_scan.pids(false), (std::set<std::uint16_t>{0xBB35}));
    EXPECT_EQ(backend.enumerate_calls(), 1);

    EXPECT_EQ(session.usb_scan.pids(true), (std::set<std::uint16_t>{0xBB35, 0xBB3C}));
    EXPECT_EQ(backend.enumerate_calls(), 2);

    backend.unplug_all();
    clock.advance(std::chrono::milliseconds(2999));  // the forced scan renewed the cache's age
    EXPECT_EQ(session.usb_scan.pids(false), (std::set<std::uint16_t>{0xBB35, 0xBB3C}));
    // The total reaches 3000 ms since the forced scan, so this unforced call enumerates again and
    // sees nothing plugged in.
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(session.usb_scan.pids(false), std::set<std::uint16_t>{});
    EXPECT_EQ(backend.enumerate_calls(), 3);
}

// A failed enumeration yields an empty set and logs its error, and resolve_connected_device then
// finds nothing.
TEST_F(DeviceChoiceTest, FailedEnumerationIsAnEmptyScanWithADebugLine) {
    backend.plug(0xBB37);
    backend.set_enumerate_fails(true);
    EXPECT_EQ(session.usb_scan.pids(true), std::set<std::uint16_t>{});
    EXPECT_THAT(log_capture.lines(), ElementsAre("[HID] USB scan failed: IOError: enumeration failed"));
    EXPECT_EQ(resolve_connected_device(session), nullptr);

    backend.set_enumerate_fails(false);
    // The backend works again, but the empty result is still fresh, so only a forced scan reaches
    // the panel.
    EXPECT_EQ(session.usb_scan.pids(false), std::set<std::uint16_t>{});  // the failed scan is cached too
    EXPECT_EQ(session.usb_scan.pids(true), (std::set<std::uint16_t>{0xBB37}));
}

// The scan failure line depends on debug logging being on.
TEST_F(DeviceChoiceTest, ScanFailureLineOnlyWithDebugLogging) {
    session.status.set_debug(false);
    backend.set_enumerate_fails(true);
    EXPECT_EQ(session.usb_scan.pids(true), std::set<std::uint16_t>{});
    EXPECT_THAT(log_capture.lines(), IsEmpty());
}

// Three outcomes follow. No PID key at all, even with other keys or sections, gives the
// first-start block. A PID that is not hex or not in the table gives the error block. A valid PID
// names its panel in both the block and the retry line.
TEST_F(DeviceChoiceTest, WaitingMessagesNameTheConfiguredPanel) {
    const std::vector<std::string> FIRST_START_BLOCK{
        "", "[HID] Waiting for a WINCTRL CDU to be plugged in...",
        "[HID] Supported models: PFP3N, MCDU, PFP7, PFP4 (Captain, Observer or First Officer)", ""};
    // One settings file, the block that log_no_connected_device should write, and the single line
    // that log_reconnect_retry should write.
    struct Case {
        const char* file;
        std::vector<std::string> block;
        std::string retry;
    } cases[] = {
        // A first start: nothing configured is nothing wrong.
        {nullptr, FIRST_START_BLOCK, "[HID] reconnect scan: no supported WINCTRL CDU found; retrying in 3.0 s"},
        {"[PSX]\nhost = 10.0.0.2\n[FMC]\nDID = 33BB\n", FIRST_START_BLOCK,
         "[HID] reconnect scan: no supported WINCTRL CDU found; retrying in 3.0 s"},
        // A PID that names no supported panel is a typo to fix.
        {"[FMC]\nPID = pfp7\n",
         {"", "[ERROR] No valid WINCTRL CDU is configured.", "[ERROR] Check the [FMC] pid setting in torvane.ini.", ""},
         "[HID] reconnect scan: no supported WINCTRL CDU found; retrying in 3.0 s"},
        {"[FMC]\nPID = 0xABCD\n",
         {"", "[ERROR] No valid WINCTRL CDU is configured.", "[ERROR] Check the [FMC] pid setting in torvane.ini.", ""},
         "[HID] reconnect scan: no supported WINCTRL CDU found; retrying in 3.0 s"},
        {"[FMC]\nPID = bb3b\n",
         {"", "[HID] Waiting for WINCTRL CDU...", "[HID] Configured device: PFP7 Observer (PID=BB3B)", ""},
         "[HID] reconnect scan: PFP7 Observer not found; retrying in 3.0 s"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(session.settings.file());
        if (c.file) write_config(c.file);
        // Clearing before each call keeps only that call's lines for the comparison.
        log_capture.clear();
        log_no_connected_device(session);
        EXPECT_EQ(log_capture.lines(), c.block);
        log_capture.clear();
        log_reconnect_retry(session);
        EXPECT_THAT(log_capture.lines(), ElementsAre(c.retry));
        // With debug off the retry line is dropped. Debug is switched back on so that the next
        // case sees the retry line again.
        session.status.set_debug(false);
        log_capture.clear();
        log_reconnect_retry(session);
        EXPECT_THAT(log_capture.lines(), IsEmpty());
        session.status.set_debug(true);
    }
}

}  // namespace
}  // namespace torvane::testing
