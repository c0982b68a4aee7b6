// SPDX-License-Identifier: MIT
#pragma once
// One bridge run: open the panel, start its LEDs, display and the simulator link, relay
// keys until the shutdown flag is raised, then shut everything down in order.

#include <functional>
#include <optional>
#include <string>

#include "bridge/key_map.hpp"
#include "core/clock.hpp"

namespace torvane {

// Timing the run hands to what it starts; tests and the benchmark shorten the pauses.
struct BridgeRunOptions {
    // Pauses of the display start-up (default: real sleeps).
    std::function<void(double seconds)> display_sleep;
    // How long the welcome screen stands before the simulator link starts, on `clock`; a
    // raised shutdown flag ends it early.
    double welcome_seconds = 3.0;
    // Wait between two attempts to reach the simulator.
    double psx_connect_retry_delay = 5.0;
    // A font payload (base64) to upload instead of the embedded one.
    std::optional<std::string> font_payload;
    // Seconds between two re-sends of the backlight while the run loops.
    double keepalive_interval = HID_BRIGHTNESS_KEEPALIVE_SECONDS;
    // The time base of the run's own deadlines (the pause after a failed open, the
    // keep-alive, the backlight key's hold-to-repeat) and of the link's timers. Tests move
    // a clock of their own by hand. It must outlive the link, which the window may keep.
    TimerClock* clock = &steady_timer_clock();
};

// Performs one run on the calling thread (the bridge thread) and returns when it ended.
void bridge_main();
void bridge_main(const BridgeRunOptions& options);

}  // namespace torvane
