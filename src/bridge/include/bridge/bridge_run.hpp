// SPDX-License-Identifier: MIT
#pragma once
// One bridge run: open the panel, start its LEDs, display and the simulator link, relay
// keys until its stop token is raised or the panel is lost, then shut everything down in
// order and say how it ended.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/key_map.hpp"
#include "core/clock.hpp"
#include "core/run_outcome.hpp"
#include "core/session_state.hpp"
#include "core/stop.hpp"
#include "panel/hid_device.hpp"
#include "panel/panel_access.hpp"

namespace torvane {

// Timing the run hands to what it starts; tests and the benchmark shorten the pauses.
struct BridgeRunOptions {
    BridgeRunOptions(TimerClock& run_clock, HidBackend& backend) : clock(&run_clock), hid_backend(&backend) {}

    // Pauses of the display start-up (default: real sleeps).
    std::function<void(double seconds)> display_sleep;
    // How long the welcome screen stands before the simulator link starts, on `clock`; a
    // raised stop ends it early.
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
    TimerClock* clock;
    // Where the run finds and opens its panel: the session's backend (hidapi in the
    // program, an in-memory bus in tests).
    HidBackend* hid_backend;
    // What the runs have said about failed opens of their panel; shared by the copies of
    // these options, so the runs of one supervisor do not repeat it.
    std::shared_ptr<PanelAccessReport> panel_access = std::make_shared<PanelAccessReport>();
    // Called on the run's thread the moment it finds its panel gone, before its end steps
    // log their "[END]" line: the supervisor marks the restart pending, which hides that line.
    std::function<void()> on_panel_lost;
};

// Performs one run of the session on the calling thread (the bridge thread) and returns how
// it ended. The run reads the session's settings file and configuration, drives its panel,
// saves to its settings file and hands its window the link.
RunOutcome bridge_main(SessionState& session, const StopToken& stop, const BridgeRunOptions& options);

// bridge_main of the session with these options as the supervisor runs it; the session
// outlives the runs.
BridgeRun supervised_bridge_run(SessionState& session, BridgeRunOptions options);

}  // namespace torvane
