// SPDX-License-Identifier: MIT
#pragma once
// PfpLedController: the panel's five LEDs and its screen and key backlights, all driven by
// one 14-byte light-control message (report id 02).
//
// Threads: the bridge thread (start, brightness, keep-alive, blackout, stop) and the
// simulator link's receive thread (the light word). lock_ guards last_states_ and
// screen_brightness_step_ and makes each operation one unit; inside it the HID lock is
// taken per message, and the runtime configuration's lock when the step is stored. Lock order:
// lock_, then the HID lock or the runtime configuration's lock; never the reverse.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/session_state.hpp"
#include "core/thread_annotations.hpp"
#include "panel/hid_device.hpp"
#include "panel/panel_outputs.hpp"

namespace torvane {

inline constexpr int PFP_KEY_BACKLIGHT_CHANNEL = 0;
inline constexpr int PFP_SCREEN_BACKLIGHT_CHANNEL = 1;
inline constexpr int PFP_SCREEN_BRIGHTNESS_MIN = 10;
inline constexpr int PFP_SCREEN_BRIGHTNESS_MAX = 255;
inline constexpr std::size_t LIGHT_CONTROL_MESSAGE_SIZE = 14;

struct PfpLed {
    std::string_view name;
    int light_type;
};
// Every pass over all LEDs goes in this order.
inline constexpr std::array<PfpLed, 5> PFP_LEDS{{
    {"DSPY", 3},
    {"FAIL", 4},
    {"MSG", 5},
    {"OFST", 6},
    {"EXEC", 7},
}};

struct LightBit {
    std::int64_t bit;
    std::string_view led;
};
// The CDU light word's bits, applied in this order.
inline constexpr std::array<LightBit, 5> PSX_LIGHT_BITS_TO_PFP{{
    {1, "EXEC"},
    {2, "DSPY"},
    {4, "FAIL"},
    {8, "MSG"},
    {16, "OFST"},
}};
// Lights every LED whatever the other bits say.
inline constexpr std::int64_t MDT_ALL_LIGHTS_BIT = 0x2000;

// Backlight value of a step: step clamped to 0..23, 10 + 245 * step / 23 rounded.
int brightness_value_from_step(int step);

class PfpLedController : public LightOutput {
public:
    // Sends nothing. Without hid_lock the controller uses a lock of its own; dest defaults
    // to the session's device.dest. The step starts from, and every step set goes to, the
    // session's runtime configuration.
    PfpLedController(SessionState& session, std::shared_ptr<HidDevice> dev, Mutex* hid_lock = nullptr,
                     std::optional<DestId> dest = std::nullopt);

    // The stored backlight (forced) and every LED off: seven messages.
    void start() EXCLUDES(lock_);
    // name in any letter case; writes only when the LED's value changes.
    void set_led(std::string_view name, bool on) EXCLUDES(lock_);
    void apply_psx_cdu_lights_bitmask(std::int64_t state) override EXCLUDES(lock_);
    // Moves the backlight by delta steps within 0..23; returns the current step.
    int change_screen_brightness_step(int delta) EXCLUDES(lock_);
    int get_screen_brightness_step() const EXCLUDES(lock_);
    // Re-sends the current backlight to both lights; IoError when a write reports 0 bytes
    // or fails. The only operation that checks its writes: elsewhere a failed write goes
    // unnoticed and the new state is kept.
    void refresh_screen_brightness_keepalive() EXCLUDES(lock_);
    // Both backlights to 0 (key first) and every LED off; the stored step is kept.
    void force_blackout() EXCLUDES(lock_);
    // The blackout, never throwing: a closed panel is silent, other errors logged.
    void stop() EXCLUDES(lock_);

private:
    // The count of bytes the panel reports, or -1 when the write failed with an I/O error.
    int write_light_control_message(int light_type, int value) REQUIRES(lock_) EXCLUDES(hid_lock_);
    void set_screen_brightness_step_unlocked(int step, bool force = false) REQUIRES(lock_);
    void set_led_unlocked(std::string_view upper_name, int light_type, bool on, bool force = false)
        REQUIRES(lock_);
    void all_leds_off_unlocked() REQUIRES(lock_);

    RuntimeConfig& runtime_;
    StatusLog& status_;
    std::shared_ptr<HidDevice> dev_;
    Mutex own_hid_lock_;
    Mutex& hid_lock_;
    const DestId dest_;
    mutable Mutex lock_ ACQUIRED_BEFORE(hid_lock_);
    std::map<std::string, int, std::less<>> last_states_ GUARDED_BY(lock_);
    int screen_brightness_step_ GUARDED_BY(lock_);
};

}  // namespace torvane
