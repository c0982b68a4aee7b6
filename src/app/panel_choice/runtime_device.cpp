// SPDX-License-Identifier: MIT
// Which panel the bridge drives: the one the settings name when it is connected, otherwise
// the first connected one in table order. Called on the bridge thread (the
// supervisor) and on the window thread (the device chooser).

#include "panel_choice/device_text.hpp"
#include "panel_choice/runtime_device.hpp"
#include "app/supervisor/supervisor.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

std::optional<std::uint16_t> configured_device_pid(const SessionState& session) {
    const auto pid = session.settings.values().panel;
    if (pid && device_choice_by_pid(*pid)) return pid;
    return std::nullopt;
}

const DeviceChoice& set_runtime_device(SessionState& session, const DeviceChoice& choice, bool save) {
    const DestId dest = parse_dest_id(choice.dest_id);
    if (save) {
        // The choice stands for this process whether or not the file takes it.
        if (const auto problem = session.settings.choose_panel(choice.product_id, dest))
            session.status.log("[CONFIG] failed to save device " + device_text(choice) + ": " + *problem +
                               "; using it anyway");
    }
    session.device.set(choice.product_id, dest);
    return choice;
}

const DeviceChoice* resolve_connected_device(Session& session, bool force_scan) {
    const auto connected = session.usb_scan.pids(force_scan);
    const auto configured = configured_device_pid(session);
    // A configured panel held by another program is waited for, like an unplugged one.
    if (configured && connected.contains(*configured))
        return session.panel_claim.claim(*configured)
                   ? &set_runtime_device(session, *device_choice_by_pid(*configured), false)
                   : nullptr;
    for (const auto& choice : DEVICE_CHOICES) {
        if (!connected.contains(choice.product_id) || !session.panel_claim.claim(choice.product_id)) continue;
        set_runtime_device(session, choice, true);
        session.status.log("[HID] auto-selected " + device_text(choice));
        return &choice;
    }
    return nullptr;
}

namespace {

std::string supported_models_text() {
    std::string models;
    for (const auto& choice : DEVICE_CHOICES) {
        const std::string_view model = choice.label.substr(0, choice.label.find(' '));
        if (models.find(model) != std::string::npos) continue;
        if (!models.empty()) models += ", ";
        models += model;
    }
    return models;
}

}  // namespace

void log_no_connected_device(SessionState& session) {
    const auto configured = configured_device_pid(session);
    session.status.log("");
    if (!configured && !session.settings.values().panel_named) {
        // A first start (no file yet, or no PID in it) is not a mistake of the user's.
        session.status.log("[HID] Waiting for a WINCTRL CDU to be plugged in...");
        session.status.log("[HID] Supported models: " + supported_models_text() +
                           " (Captain, Observer or First Officer)");
    } else if (!configured) {
        session.status.log("[ERROR] No valid WINCTRL CDU is configured.");
        session.status.log("[ERROR] Check the [FMC] pid setting in torvane.ini.");
    } else {
        session.status.log("[HID] Waiting for WINCTRL CDU...");
        session.status.log("[HID] Configured device: " + std::string(device_choice_by_pid(*configured)->label) +
                           " (PID=" + pid_hex(*configured) + ")");
    }
    session.status.log("");
}

void log_reconnect_retry(SessionState& session) {
    if (!session.status.debug()) return;
    const auto configured = configured_device_pid(session);
    if (configured)
        session.status.log_debug("[HID] reconnect scan: " + std::string(device_choice_by_pid(*configured)->label) +
                                 " not found; retrying in 3.0 s");
    else
        session.status.log_debug("[HID] reconnect scan: no supported WINCTRL CDU found; retrying in 3.0 s");
}

}  // namespace torvane
