// SPDX-License-Identifier: MIT
// The LED and backlight controller: light-control messages, steps, keep-alive, blackout.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/runtime_config.hpp"
#include "log_capture.hpp"
#include "panel/led_controller.hpp"
#include "panel_test_support.hpp"

namespace torvane {
namespace {

using testing::hex;
using testing::LogCapture;
using testing::MemoryPanel;

// (light type, value) of each message written.
using Sent = std::vector<std::pair<int, int>>;

// Each test gets a fresh MemoryPanel and session, so the written reports start empty and the
// backlight starts at its default step 16, value 180, as the start test shows.
class LedController : public ::testing::Test {
protected:

    // Turns each written report into its (light type, value) pair from bytes 7 and 8; every report
    // must be 14 bytes long.
    Sent sent() const {
        Sent out;
        for (const auto& w : panel->written()) {
            EXPECT_EQ(w.bytes.size(), 14u);
            out.emplace_back(w.bytes[7], w.bytes[8]);
        }
        return out;
    }

    // Drops the seven reports start() wrote so a test sees only what its own calls send. The
    // panel's write-attempt count is not reset, which is why the unplug test adds 7.
    std::unique_ptr<PfpLedController> started_controller() {
        auto c = std::make_unique<PfpLedController>(session, panel, &hid_lock, DestId{0x33, 0xBB});
        c->start();
        panel->clear_written();
        return c;
    }

    SessionState session;  // the backlight step's runtime configuration, the panel's destination
    std::shared_ptr<MemoryPanel> panel = std::make_shared<MemoryPanel>();
    Mutex hid_lock;
};

// The 0-based step spreads evenly from 10 to 255 with rounding, about 10.65 per step: step 16
// gives 10 + 16 × 245 / 23 = 180.4, so 180. Steps outside 0..23 clamp to the ends.
TEST(BrightnessValue, TwentyFourStepsFrom10To255) {
    const std::vector<int> expected{10,  21,  31,  42,  53,  63,  74,  85,  95,  106, 117, 127,
                                    138, 148, 159, 170, 180, 191, 202, 212, 223, 234, 244, 255};
    for (int step = 0; step < 24; ++step) EXPECT_EQ(brightness_value_from_step(step), expected[step]) << step;
    EXPECT_EQ(brightness_value_from_step(-3), 10);
    EXPECT_EQ(brightness_value_from_step(40), 255);
}

// Each light message is 14 bytes: report id 02, the destination in bytes 1 and 2, the light type
// in byte 7 and its value in byte 8. Here that is type 1 at 0xB4 = 180, the stored backlight.
TEST_F(LedController, MessageLayout) {
    PfpLedController leds(session, panel, &hid_lock, DestId{0x33, 0xBB});
    leds.start();
    EXPECT_EQ(panel->written()[0].bytes, hex("02 33 BB 00 00 03 49 01 B4 00 00 00 00 00"));
}

// Start writes the screen backlight (type 1) before the key backlight (type 0), then switches
// types 3 to 7 off in the order the log names them. The log shows the step 1-based, so stored step
// 16 reads 17/24, and resending the stored value leaves brightness_changed false.
TEST_F(LedController, StartSetsTheStoredBacklightAndSwitchesEveryLedOff) {
    LogCapture logs(session.status, true);
    PfpLedController leds(session, panel, &hid_lock, DestId{0x33, 0xBB});
    EXPECT_EQ(panel->written_count(), 0u);  // construction sends nothing
    leds.start();
    EXPECT_EQ(sent(), (Sent{{1, 180}, {0, 180}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{
                                "[PFP LED] direct HID connected", "[PFP BRT] screen/key backlight step 17/24 value=180",
                                "[PFP LED] DSPY OFF", "[PFP LED] FAIL OFF", "[PFP LED] MSG OFF", "[PFP LED] OFST OFF",
                                "[PFP LED] EXEC OFF"}));
    EXPECT_FALSE(session.runtime_config.brightness_changed());
}

// The returned and stored step is 0-based: 16 + 1 = 17, value 191 = 0xBF. The log says 18/24.
TEST_F(LedController, StepUpWritesScreenThenKeyAndStoresTheStep) {
    auto leds = started_controller();
    LogCapture logs(session.status, true);
    EXPECT_EQ(leds->change_screen_brightness_step(+1), 17);
    EXPECT_EQ(sent(), (Sent{{1, 0xBF}, {0, 0xBF}}));
    EXPECT_EQ(leds->get_screen_brightness_step(), 17);
    EXPECT_EQ(session.runtime_config.get_brightness_step(), 17);
    EXPECT_TRUE(session.runtime_config.brightness_changed());
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"[PFP BRT] screen/key backlight step 18/24 value=191"});
}

// At either end the step comes back unchanged, and nothing is written, logged or marked changed.
// From 20, a delta of +10 clamps to 23 and writes 255.
TEST_F(LedController, StepsAtTheEndsWriteNothing) {
    for (auto [start, delta] : {std::pair{23, +1}, std::pair{0, -1}}) {
        session.runtime_config.set_brightness_step(start, false);
        auto leds = started_controller();
        LogCapture logs(session.status, true);
        EXPECT_EQ(leds->change_screen_brightness_step(delta), start);
        EXPECT_EQ(panel->written_count(), 0u);
        EXPECT_TRUE(logs.lines().empty());
        EXPECT_FALSE(session.runtime_config.brightness_changed());
    }
    // A large delta stops at the end of the range.
    session.runtime_config.set_brightness_step(20, false);
    auto leds = started_controller();
    EXPECT_EQ(leds->change_screen_brightness_step(+10), 23);
    EXPECT_EQ(sent(), (Sent{{1, 255}, {0, 255}}));
}

// The stored value goes to both backlights again, screen first, with no log line and no change to
// the step or its flag.
TEST_F(LedController, KeepAliveResendsTheBacklightSilently) {
    auto leds = started_controller();
    LogCapture logs(session.status, true);
    leds->refresh_screen_brightness_keepalive();
    EXPECT_EQ(sent(), (Sent{{1, 0xB4}, {0, 0xB4}}));
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_EQ(leds->get_screen_brightness_step(), 16);
    EXPECT_FALSE(session.runtime_config.brightness_changed());
}

// A write that returns 0 bytes makes the keep-alive throw, but only after both backlights were
// attempted.
TEST_F(LedController, KeepAliveWithAFailedWriteRaisesAfterBothWrites) {
    auto leds = started_controller();
    panel->set_write_result(0);
    try {
        leds->refresh_screen_brightness_keepalive();
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "HID brightness keepalive write returned 0 bytes");
    }
    EXPECT_EQ(panel->written_count(), 2u);
    // Elsewhere a zero-byte write goes unnoticed.
    EXPECT_NO_THROW(leds->set_led("EXEC", true));
}

// Unlike start, blackout writes the key backlight before the screen. It writes and logs all five
// lights off even though start already switched them off, and the stored step stays 16.
TEST_F(LedController, BlackoutWritesAllSevenMessagesKeyBacklightFirst) {
    auto leds = started_controller();
    LogCapture logs(session.status, true);
    leds->force_blackout();
    EXPECT_EQ(sent(), (Sent{{0, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
    EXPECT_EQ(logs.count("[PFP BRT]"), 0);
    EXPECT_EQ(logs.count(" OFF"), 5);
    EXPECT_EQ(leds->get_screen_brightness_step(), 16);
}

// Only lights whose state differs from the last one recorded are sent. 8192 lights all five, EXEC
// first; 1 keeps EXEC on and clears the other four; repeating 1 sends nothing; 8192 | 2 relights
// the four and skips EXEC.
TEST_F(LedController, LightWords) {
    auto leds = started_controller();
    leds->apply_psx_cdu_lights_bitmask(8192);
    EXPECT_EQ(sent(), (Sent{{7, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}));
    panel->clear_written();
    leds->apply_psx_cdu_lights_bitmask(1);
    EXPECT_EQ(sent(), (Sent{{3, 0}, {4, 0}, {5, 0}, {6, 0}}));  // EXEC stays on, unwritten
    panel->clear_written();
    leds->apply_psx_cdu_lights_bitmask(1);
    EXPECT_EQ(panel->written_count(), 0u);
    leds->apply_psx_cdu_lights_bitmask(8192 | 2);
    EXPECT_EQ(sent(), (Sent{{3, 1}, {4, 1}, {5, 1}, {6, 1}}));
}

// Start left every light recorded as off, so word 8 changes only MSG.
TEST_F(LedController, FirstLightWordWithOnlyMsgWritesOneMessage) {
    auto leds = started_controller();
    LogCapture logs(session.status, true);
    leds->apply_psx_cdu_lights_bitmask(8);
    EXPECT_EQ(sent(), (Sent{{5, 1}}));
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"[PFP LED] MSG ON"});
}

// Names match in any case; an unknown name writes nothing and is logged in upper case.
TEST_F(LedController, SetLedByNameInAnyCase) {
    auto leds = started_controller();
    LogCapture logs(session.status, true);
    leds->set_led("msg", true);
    EXPECT_EQ(sent(), (Sent{{5, 1}}));
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"[PFP LED] MSG ON"});
    leds->set_led("Msg", true);  // unchanged
    EXPECT_EQ(panel->written_count(), 1u);

    panel->clear_written();
    logs.clear();
    leds->set_led("foo", true);
    EXPECT_EQ(panel->written_count(), 0u);
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"[PFP LED] unknown LED: FOO"});
}

// Without start no state is recorded, so even an off state is written for a light never set.
TEST_F(LedController, WithoutStartTheFirstWriteOfEachLedAlwaysGoesOut) {
    PfpLedController leds(session, panel, nullptr, DestId{0x33, 0xBB});  // its own HID lock
    leds.set_led("EXEC", false);
    EXPECT_EQ(sent(), (Sent{{7, 0}}));
}

// The closed panel's InvalidValueError reaches the caller of both set_led and force_blackout.
TEST_F(LedController, DeviceErrorsReachTheCaller) {
    auto leds = started_controller();
    panel->close();
    EXPECT_THROW(leds->set_led("EXEC", true), InvalidValueError);
    EXPECT_THROW(leds->force_blackout(), InvalidValueError);
}

// stop() blacks out, and swallows a closed panel's not-open error without a log line.
TEST_F(LedController, StopAfterCloseIsSilent) {
    auto leds = started_controller();
    panel->close();
    LogCapture logs(session.status, true);
    EXPECT_NO_THROW(leds->stop());
    EXPECT_TRUE(logs.lines().empty());
}

// Any other error during stop is logged with its kind and text instead of being thrown.
TEST_F(LedController, StopLogsOtherErrorsAsANormalLine) {
    auto leds = started_controller();
    panel->set_write_fault([](std::span<const std::uint8_t>) { throw InvalidValueError("report refused"); });
    LogCapture logs(session.status, false);
    EXPECT_NO_THROW(leds->stop());
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"[PFP LED] shutdown error: ValueError: report refused"});
}

// A panel that is gone fails every write with an I/O error (hidapi's -1). Only the
// keep-alive looks at its writes; everything else goes on as if they had been made.
TEST_F(LedController, FailedWritesGoUnnoticedExceptByTheKeepAlive) {
    auto leds = started_controller();
    panel->unplug();
    LogCapture logs(session.status, false);

    // Start made 7 attempts, and word 9 changes EXEC and MSG, adding 2. The repeat adds none
    // because the failed writes still updated the recorded states.
    EXPECT_NO_THROW(leds->apply_psx_cdu_lights_bitmask(9));
    EXPECT_EQ(panel->write_attempts(), 7 + 2) << "EXEC and MSG were written";
    EXPECT_NO_THROW(leds->apply_psx_cdu_lights_bitmask(9));
    EXPECT_EQ(panel->write_attempts(), 7 + 2) << "their new states were kept";
    EXPECT_NO_THROW(leds->set_led("FAIL", true));
    // The step advances and is stored although both backlight writes failed.
    EXPECT_EQ(leds->change_screen_brightness_step(+1), 17);
    EXPECT_EQ(session.runtime_config.get_brightness_step(), 17);
    const int before_blackout = panel->write_attempts();
    EXPECT_NO_THROW(leds->force_blackout());
    EXPECT_EQ(panel->write_attempts() - before_blackout, 7) << "the blackout tries every message";

    const int before_keepalive = panel->write_attempts();
    try {
        leds->refresh_screen_brightness_keepalive();
        FAIL() << "the keep-alive must report the gone panel";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "HID brightness keepalive write returned 0 bytes");
    }
    EXPECT_EQ(panel->write_attempts() - before_keepalive, 2) << "both backlights were tried first";

    EXPECT_NO_THROW(leds->stop());
    EXPECT_TRUE(logs.lines().empty()) << "nothing of this is logged";
}

// Only the first write of the keep-alive fails: the second is made all the same.
TEST_F(LedController, KeepAliveMakesBothWritesWhenTheFirstFails) {
    // The fault throws on the first write only. A thrown write is not recorded, so only the key
    // backlight, written second, appears, and the keep-alive throws afterwards.
    auto leds = started_controller();
    bool failed_once = false;
    panel->set_write_fault([&](std::span<const std::uint8_t>) {
        if (failed_once) return;
        failed_once = true;
        throw IoError("write error: device disconnected");
    });
    EXPECT_THROW(leds->refresh_screen_brightness_keepalive(), IoError);
    EXPECT_EQ(sent(), (Sent{{0, 0xB4}})) << "the key backlight was still written";
}

// stop() sends the same seven messages in the same order as force_blackout.
TEST_F(LedController, StopBlacksOut) {
    auto leds = started_controller();
    leds->stop();
    EXPECT_EQ(sent(), (Sent{{0, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
}

// With no destination given, the controller uses session.device.dest, which appears here as 0x32
// 0xBB in bytes 1 and 2. FAIL is light type 4.
TEST_F(LedController, DestDefaultsToTheConfiguredPanel) {
    session.device.dest.store(DestId{0x32, 0xBB});
    PfpLedController leds(session, panel, &hid_lock);
    leds.set_led("FAIL", true);
    EXPECT_EQ(panel->written()[0].bytes, hex("02 32 BB 00 00 03 49 04 01 00 00 00 00 00"));
}

}  // namespace
}  // namespace torvane
