// SPDX-License-Identifier: MIT
// The supervisor: the body of the bridge thread. Chooses a panel or waits for one, runs
// the bridge, and runs it again after a restart until the window asks to close.

#include <string>

#include "app/panel_claim.hpp"
#include "app/supervisor.hpp"
#include "core/bridge_status.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

// The window's panel state while no run has a panel: waiting for `model` (the configured
// one, empty for none). A panel that is connected but could not be claimed was reported as
// in use by the claim itself; that report stands.
void publish_waiting(const std::string& model) {
    if (!_scan_connected_pids(false).empty()) return;  // the scan the choice just made
    publish_panel_status(PanelStatus{PanelState::Waiting, model});
}

// Waits for a panel, scanning every USB_RECONNECT_INTERVAL; none when the window closes.
const DeviceChoice* wait_for_device(BridgeControl& control) {
    _log_no_connected_device();
    _log_reconnect_retry();
    // Read once per wait: the loop below spares the settings file while debug logging is off.
    const auto configured = _configured_device_pid();
    const std::string model = configured ? pfp_device_label(*configured) : std::string();
    publish_waiting(model);
    const DeviceChoice* device = nullptr;
    while (!device) {
        // Only a shutdown ends this wait: a restart raised meanwhile is absorbed
        // by the next run.
        if (supervisor_clock().wait(control.shutdown_event(), USB_RECONNECT_INTERVAL)) return nullptr;
        device = _resolve_connected_device();
        if (!device) {
            _log_reconnect_retry();
            publish_waiting(model);
        }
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
    // The run has closed its panel and stopped its link.
    publish_link_status(LinkStatus{});
    publish_panel_status(PanelStatus{PanelState::Waiting, PFP_DEVICE_LABEL.load()});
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
