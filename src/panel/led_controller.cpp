// SPDX-License-Identifier: MIT
#include "panel/led_controller.hpp"

#include <algorithm>
#include <cctype>

#include "core/errors.hpp"
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"

namespace torvane {

namespace {

constexpr std::uint8_t LIGHT_CONTROL_REPORT_ID = 0x02;

const PfpLed* find_led(std::string_view upper_name) {
    for (const auto& led : PFP_LEDS)
        if (led.name == upper_name) return &led;
    return nullptr;
}

}  // namespace

int brightness_value_from_step(int step) {
    // The step is clamped here as well as by callers, so any int maps into the 24-step range
    // documented in the header; a step of -5 sends the same value as step 0.
    const int s = std::clamp(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    constexpr int range = PFP_SCREEN_BRIGHTNESS_MAX - PFP_SCREEN_BRIGHTNESS_MIN;
    constexpr int last = PFP_SCREEN_BRIGHTNESS_STEPS - 1;
    // Rounded to nearest; no step falls on a half.
    const int value = PFP_SCREEN_BRIGHTNESS_MIN + (2 * range * s + last) / (2 * last);
    // The result goes into one message byte, so it is kept within 0..255.
    return std::clamp(value, 0, 255);
}

// hid_lock_ may bind to own_hid_lock_, which is declared before it and so is built first. The step
// is read once from the runtime configuration; after that, this object's copy leads.
PfpLedController::PfpLedController(SessionState& session, std::shared_ptr<HidDevice> dev, Mutex* hid_lock,
                                   std::optional<DestId> dest)
    : runtime_(session.runtime_config),
      status_(session.status),
      dev_(std::move(dev)),
      hid_lock_(hid_lock != nullptr ? *hid_lock : own_hid_lock_),
      dest_(dest.value_or(session.device.dest.load())),
      screen_brightness_step_(runtime_.get_brightness_step()) {}

// Called with lock_ held; the HID lock is taken only around the single write, keeping the lock
// order lock_, then HID lock.
int PfpLedController::write_light_control_message(int light_type, int value) {
    const std::array<std::uint8_t, LIGHT_CONTROL_MESSAGE_SIZE> message{
        LIGHT_CONTROL_REPORT_ID,
        dest_[0],
        dest_[1],
        0x00,
        0x00,
        0x03,
        0x49,
        static_cast<std::uint8_t>(light_type & 0xFF),
        static_cast<std::uint8_t>(value & 0xFF),
        0, 0, 0, 0, 0,
    };
    MutexLock hid(hid_lock_);
    try {
        return dev_->write(message);
    } catch (const IoError&) {
        // A light that cannot be written is no reason to stop: the blackout still tries its
        // other messages, and a light word from the simulator must not cost the connection.
        // Only the keep-alive looks at the count, and the key loop notices a gone panel by
        // its reads. A closed panel's "not open" error still reaches the caller.
        return -1;
    }
}

void PfpLedController::set_screen_brightness_step_unlocked(int step, bool force) {
    const int clamped = std::clamp(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    const int value = brightness_value_from_step(clamped);
    // The comparison uses the clamped step, so pushing past either end is a no-op: step 23 plus 1
    // clamps to 23 and nothing is written.
    if (!force && clamped == screen_brightness_step_) return;
    screen_brightness_step_ = clamped;
    // A forced set (start) restores the stored step without marking the configuration as changed;
    // only a user change marks it.
    runtime_.set_brightness_step(clamped, /*mark_changed=*/!force);
    write_light_control_message(PFP_SCREEN_BACKLIGHT_CHANNEL, value);
    write_light_control_message(PFP_KEY_BACKLIGHT_CHANNEL, value);
    // The log shows the step counted from 1, so step 0 reads "1/24".
    status_.log_debug("[PFP BRT] screen/key backlight step " + std::to_string(clamped + 1) + "/" +
                      std::to_string(PFP_SCREEN_BRIGHTNESS_STEPS) + " value=" + std::to_string(value));
}

void PfpLedController::set_led_unlocked(std::string_view upper_name, int light_type, bool on, bool force) {
    const int value = on ? 1 : 0;
    if (!force) {
        // The cache is keyed by the table's upper-case name. An LED never set before is missing
        // from it and is always written.
        const auto it = last_states_.find(upper_name);
        if (it != last_states_.end() && it->second == value) return;
    }
    // The state is recorded even when the write below fails, so a later identical request will not
    // retry it.
    last_states_.insert_or_assign(std::string(upper_name), value);
    write_light_control_message(light_type, value);
    status_.log_debug("[PFP LED] " + std::string(upper_name) + (on ? " ON" : " OFF"));
}

void PfpLedController::all_leds_off_unlocked() {
    // Forced so the panel is turned off even where the cache already says off, for example after a
    // reconnect.
    for (const auto& led : PFP_LEDS) set_led_unlocked(led.name, led.light_type, false, /*force=*/true);
}

void PfpLedController::start() {
    MutexLock lk(lock_);
    status_.log_debug("[PFP LED] direct HID connected");
    set_screen_brightness_step_unlocked(screen_brightness_step_, /*force=*/true);
    all_leds_off_unlocked();
}

void PfpLedController::set_led(std::string_view name, bool on) {
    MutexLock lk(lock_);
    // Callers may pass any letter case; PFP_LEDS holds upper-case names.
    const std::string upper_name = text::to_upper(name);
    const PfpLed* led = find_led(upper_name);
    if (led == nullptr) {
        status_.log_debug("[PFP LED] unknown LED: " + upper_name);
        return;
    }
    set_led_unlocked(led->name, led->light_type, on);
}

void PfpLedController::apply_psx_cdu_lights_bitmask(std::int64_t state) {
    MutexLock lk(lock_);
    const bool all_on = (state & MDT_ALL_LIGHTS_BIT) != 0;
    for (const auto& row : PSX_LIGHT_BITS_TO_PFP) {
        // Every LED named in PSX_LIGHT_BITS_TO_PFP is in PFP_LEDS, so led is never null. For state
        // 5, EXEC and FAIL go on and the rest off; only LEDs whose value changed are written.
        const PfpLed* led = find_led(row.led);
        set_led_unlocked(led->name, led->light_type, all_on || (state & row.bit) != 0);
    }
}

int PfpLedController::change_screen_brightness_step(int delta) {
    MutexLock lk(lock_);
    set_screen_brightness_step_unlocked(screen_brightness_step_ + delta);
    return screen_brightness_step_;
}

int PfpLedController::get_screen_brightness_step() const {
    MutexLock lk(lock_);
    return screen_brightness_step_;
}

void PfpLedController::refresh_screen_brightness_keepalive() {
    MutexLock lk(lock_);
    const int value = brightness_value_from_step(screen_brightness_step_);
    // Both lights are written before the check: one failed write must not leave the other stale.
    const int screen = write_light_control_message(PFP_SCREEN_BACKLIGHT_CHANNEL, value);
    const int key = write_light_control_message(PFP_KEY_BACKLIGHT_CHANNEL, value);
    // A value of 0 or less covers both a zero-byte write and the -1 returned after an IoError.
    if (screen <= 0 || key <= 0) throw IoError("HID brightness keepalive write returned 0 bytes");
}

void PfpLedController::force_blackout() {
    MutexLock lk(lock_);
    // The stored step and the runtime configuration are left alone, so a later start or keep-alive
    // sends the backlight again.
    write_light_control_message(PFP_KEY_BACKLIGHT_CHANNEL, 0);
    write_light_control_message(PFP_SCREEN_BACKLIGHT_CHANNEL, 0);
    all_leds_off_unlocked();
}

void PfpLedController::stop() {
    // Errors that write_light_control_message lets through, such as a closed panel's, arrive here.
    try {
        force_blackout();
    } catch (const std::exception& e) {
        if (is_not_open_error(e)) return;  // the run closed the panel first
        status_.log("[PFP LED] shutdown error: " + describe(e));
    } catch (...) {
        status_.log("[PFP LED] shutdown error: Error: unknown error");
    }
}

}  // namespace torvane
