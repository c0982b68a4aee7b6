// SPDX-License-Identifier: MIT
// The USB scan shared by the supervisor (forced scans) and the settings panel (cached
// scans on every redraw). Called from the bridge thread and the window thread.

#include <mutex>

#include "app/panel_claim.hpp"
#include "app/supervisor.hpp"
#include "core/constants.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "panel/hid_device.hpp"

namespace torvane {

namespace {

// scan_lock guards every field below. It is never held during an enumeration, which can
// block for a while: two scans may run at once, and the one finishing last is stored.
std::mutex scan_lock;
std::vector<ConnectedPanel> cached_panels;
std::uint64_t scan_number = 0;
std::optional<double> cached_at;  // when the cached scan began (supervisor_clock); none before the first

std::vector<ConnectedPanel> enumerate_supported_panels() {
    std::vector<ConnectedPanel> found;
    try {
        for (const auto& info : hid_backend().enumerate(WINCTRL_VENDOR_ID, 0))
            if (device_choice_by_pid(info.product_id))
                found.push_back(ConnectedPanel{info.product_id, info.path, panel_lock_name(info)});
    } catch (const std::exception& e) {
        log_debug("[HID] USB scan failed: " + describe(e));
        found.clear();
    }
    return found;
}

}  // namespace

PanelScan _scan_connected_panels(bool force) {
    const auto now = supervisor_clock().now();
    if (!force) {
        std::lock_guard lk(scan_lock);
        if (cached_at && now - *cached_at < USB_SCAN_CACHE_SECONDS)
            return PanelScan{cached_panels, scan_number};
    }
    auto found = enumerate_supported_panels();
    std::lock_guard lk(scan_lock);
    cached_panels = found;
    cached_at = now;
    return PanelScan{std::move(found), ++scan_number};
}

std::set<std::uint16_t> _scan_connected_pids(bool force) {
    std::set<std::uint16_t> pids;
    for (const auto& panel : _scan_connected_panels(force).panels) pids.insert(panel.product_id);
    return pids;
}

void reset_scan_cache() {
    std::lock_guard lk(scan_lock);
    cached_panels.clear();
    cached_at.reset();
    ++scan_number;
}

}  // namespace torvane
