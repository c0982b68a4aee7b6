// SPDX-License-Identifier: MIT
// A panel picked in the settings panel: made current and saved, then the bridge restarts
// with it, or a new bridge thread starts when none runs. Window thread only.

#include "panel_choice/device_text.hpp"
#include "panel_choice/runtime_device.hpp"
#include "app/supervisor/supervisor.hpp"
#include "core/status_log.hpp"

namespace torvane {

void select_device(SupervisedWindow& window, const DeviceChoice& choice, const BridgeRun& run) {
    Session& session = window.session();
    set_runtime_device(session, choice, true);
    window.update_title();
    session.status.log("[CONFIG] Device set to " + device_text(choice));
    window.close_settings();
    if (window.bridge_thread().alive()) {
        session.status.log("[HID] switching device...");
        session.bridge_control.request_restart();
    } else {
        start_bridge_thread(window, run);
    }
    window.redraw();
}

}  // namespace torvane
