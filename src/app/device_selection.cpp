// SPDX-License-Identifier: MIT
// A panel picked in the settings panel: made current and saved, then the bridge restarts
// with it, or a new bridge thread starts when none runs. Window thread only.

#include "device_text.hpp"
#include "runtime_device.hpp"
#include "app/supervisor.hpp"
#include "core/status_log.hpp"

namespace torvane {

void select_device(SupervisedWindow& window, const DeviceChoice& choice, const BridgeRun& run) {
    set_runtime_device(window.session(), choice, true);
    window.update_title();
    log("[CONFIG] Device set to " + device_text(choice));
    window.close_settings();
    if (window.bridge_thread().alive()) {
        log("[HID] switching device...");
        window.session().bridge_control.request_restart();
    } else {
        start_bridge_thread(window, run);
    }
    window.redraw();
}

}  // namespace torvane
