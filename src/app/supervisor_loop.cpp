// SPDX-License-Identifier: MIT
// The supervisor: the body of the bridge thread. Chooses a panel or waits for one, runs
// the bridge, and runs it again after a restart until the window asks to close.

#include "app/panel_claim.hpp"
#include "app/supervisor.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

bool shutdown_requested() { return BRIDGE_CONTROL.shutdown_event.is_set(); }

// Waits for a panel, scanning every USB_RECONNECT_INTERVAL; none when the window closes.
const DeviceChoice* wait_for_device() {
    _log_no_connected_device();
    _log_reconnect_retry();
    const DeviceChoice* device = nullptr;
    while (!device) {
        // Only the shutdown flag ends this wait: a restart raised meanwhile is absorbed
        // by the next run.
        if (supervisor_clock().wait(BRIDGE_CONTROL.shutdown_event, USB_RECONNECT_INTERVAL)) return nullptr;
        device = _resolve_connected_device();
        if (!device) _log_reconnect_retry();
    }
    log("[HID] detected " + std::string(device->label));
    return device;
}

void run_once(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        // A run that fails this way ends like a run that ended by itself.
        log("[ERROR] bridge run failed: " + describe(e));
    }
    if (WindowPort* window = GUI_APP.load()) window->set_psx_sender(nullptr);
}

}  // namespace

void _bridge_thread_main(const std::function<void()>& run) {
    while (!shutdown_requested()) {
        const DeviceChoice* device = _resolve_connected_device();
        if (!device) {
            device = wait_for_device();
            if (!device) return;
        }
        BRIDGE_CONTROL.restart_event.clear();
        run_once(run);
        _release_panel_claim();  // the run has closed the panel
        if (shutdown_requested()) return;
        if (!BRIDGE_CONTROL.restart_event.is_set()) return;  // the run ended by itself
    }
}

}  // namespace torvane
