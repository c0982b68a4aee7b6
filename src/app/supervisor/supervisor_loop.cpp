// SPDX-License-Identifier: MIT
// The supervisor: the body of the bridge thread. Chooses a panel or waits for one, runs
// the bridge, and runs it again after a restart until the window asks to close.

#include <string>

#include "app/supervisor/supervisor.hpp"
#include "panel_choice/runtime_device.hpp"
#include "core/bridge_status.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

// The window's panel state while no run has a panel: waiting for `model` (the configured
// one, empty for none). A panel that is connected but could not be claimed was reported as
// in use by the claim itself; that report stands.
void publish_waiting(Session& session, const std::string& model) {
    if (!session.usb_scan.pids(false).empty()) return;  // the scan the choice just made
    publish_panel_status(session, PanelStatus{PanelState::Waiting, model});
}

// Waits for a panel, scanning every USB_RECONNECT_INTERVAL; none when the window closes.
const DeviceChoice* wait_for_device(Session& session) {
    log_no_connected_device(session);
    log_reconnect_retry(session);
    // The configured panel, once per wait.
    const auto configured = configured_device_pid(session);
    const std::string model = configured ? pfp_device_label(*configured) : std::string();
    publish_waiting(session, model);
    const DeviceChoice* device = nullptr;
    while (!device) {
        // Only a shutdown ends this wait: a restart raised meanwhile is absorbed
        // by the next run.
        if (session.clock.wait(session.bridge_control.shutdown_event(), USB_RECONNECT_INTERVAL)) return nullptr;
        device = resolve_connected_device(session);
        if (!device) {
            log_reconnect_retry(session);
            publish_waiting(session, model);
        }
    }
    session.status.log("[HID] detected " + std::string(device->label));
    return device;
}

RunOutcome run_once(Session& session, const BridgeRun& run) {
    BridgeControl& control = session.bridge_control;
    RunOutcome outcome = RunOutcome::ended;
    try {
        outcome = run(control.begin_run(), [&control] { control.note_panel_lost(); });
    } catch (const std::exception& e) {
        // A run that fails this way ends like a run that ended by itself.
        session.status.log("[ERROR] bridge run failed: " + describe(e));
    }
    if (WindowPort* window = session.window.load()) window->set_psx_sender(nullptr);
    // The run has closed its panel and stopped its link.
    publish_link_status(session, LinkStatus{});
    publish_panel_status(session, PanelStatus{PanelState::Waiting, session.device.label.load()});
    return outcome;
}

}  // namespace

void run_supervisor(Session& session, const BridgeRun& run) {
    BridgeControl& control = session.bridge_control;
    while (!control.shutdown_requested()) {
        const DeviceChoice* device = resolve_connected_device(session);
        if (!device) {
            device = wait_for_device(session);
            if (!device) return;
        }
        const RunOutcome outcome = run_once(session, run);
        session.panel_claim.release();  // the run has closed the panel
        if (control.shutdown_requested()) return;
        // A lost panel is looked for again, and so is another panel picked meanwhile; a run
        // that ended by itself (or stopped for no restart) ends the bridge thread.
        if (outcome != RunOutcome::panel_lost && !control.restart_requested()) return;
    }
}

}  // namespace torvane
