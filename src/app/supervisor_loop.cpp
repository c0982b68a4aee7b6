// SPDX-License-Identifier: MIT
// The supervisor: the body of the bridge thread. Chooses a panel or waits for one, runs
// the bridge, and runs it again after a restart until the window asks to close.

#include "app/panel_claim.hpp"
#include "app/supervisor.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

// Waits for a panel, scanning every USB_RECONNECT_INTERVAL; none when the window closes.
const DeviceChoice* wait_for_device(BridgeControl& control) {
    _log_no_connected_device();
    _log_reconnect_retry();
    const DeviceChoice* device = nullptr;
    while (!device) {
        // Only a shutdown ends this wait: a restart raised meanwhile is absorbed
        // by the next run.
        if (supervisor_clock().wait(control.shutdown_event(), USB_RECONNECT_INTERVAL)) return nullptr;
        device = _resolve_connected_device();
        if (!device) _log_reconnect_retry();
    }
    log("[HID] detected " + std::string(device->label));
    return device;
}

RunOutcome run_once(BridgeControl& control, const BridgeRun& run) {
    RunOutcome outcome = RunOutcome::ended;
    try {
        outcome = run(control.begin_run(), [&control] { control.note_panel_lost(); });
    } catch (const std::exception& e) {
        // A run that fails this way ends like a run that ended by itself.
        log("[ERROR] bridge run failed: " + describe(e));
    }
    if (WindowPort* window = GUI_APP.load()) window->set_psx_sender(nullptr);
    return outcome;
}

}  // namespace

void _bridge_thread_main(Session& session, const BridgeRun& run) {
    BridgeControl& control = session.bridge_control;
    while (!control.shutdown_requested()) {
        const DeviceChoice* device = _resolve_connected_device();
        if (!device) {
            device = wait_for_device(control);
            if (!device) return;
        }
        const RunOutcome outcome = run_once(control, run);
        _release_panel_claim();  // the run has closed the panel
        if (control.shutdown_requested()) return;
        // A lost panel is looked for again, and so is another panel picked meanwhile; a run
        // that ended by itself (or stopped for no restart) ends the bridge thread.
        if (outcome != RunOutcome::panel_lost && !control.restart_requested()) return;
    }
}

}  // namespace torvane
