// SPDX-License-Identifier: MIT
#include "app/panel_choice/usb_scan.hpp"

#include <cstdio>

#include "core/constants.hpp"
#include "core/device_table.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

// Builds the name a panel's lock is taken under. With a serial it is "serial:", then vendor and
// product id as four upper-case hex digits each, then the serial: vendor 0x1A2B, product 0x0C3D
// and serial "X9" give "serial:1A2B:0C3D:X9". Without a serial it is "path:" plus the HID path.
std::string panel_lock_name(const HidDeviceInfo& info) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", info.vendor_id, info.product_id);
    if (!info.serial_number.empty()) return std::string("serial:") + ids + ":" + info.serial_number;
    return "path:" + info.path;
}

std::vector<ConnectedPanel> UsbScan::enumerate_supported_panels() {
    std::vector<ConnectedPanel> found;
    try {
        // Only devices of the WINCTRL vendor id are listed, and of those only product ids with a
        // device_choice row are kept.
        for (const auto& info : backend_.enumerate(WINCTRL_VENDOR_ID, 0))
            if (device_choice_by_pid(info.product_id))
                found.push_back(ConnectedPanel{info.product_id, info.path, panel_lock_name(info)});
    } catch (const std::exception& e) {
        status_.log_debug("[HID] USB scan failed: " + describe(e));
        // A failed enumeration yields no panels at all, not the ones pushed before the throw.
        found.clear();
    }
    return found;
}

PanelScan UsbScan::panels(bool force) {
    const auto now = clock_.now();
    if (!force) {
        MutexLock lk(scan_lock_);
        // A cache hit returns the current scan number unchanged, so a caller comparing numbers
        // sees no new scan.
        if (cached_at_ && now - *cached_at_ < USB_SCAN_CACHE_SECONDS) return PanelScan{cached_panels_, scan_number_};
    }
    // The enumeration runs without the lock. Two callers may both enumerate, and each gets its own
    // number.
    auto found = enumerate_supported_panels();
    MutexLock lk(scan_lock_);
    cached_panels_ = found;
    cached_at_ = now;
    return PanelScan{std::move(found), ++scan_number_};
}

std::set<std::uint16_t> UsbScan::pids(bool force) {
    std::set<std::uint16_t> pids;
    for (const auto& panel : panels(force).panels) pids.insert(panel.product_id);
    return pids;
}

void UsbScan::forget() {
    MutexLock lk(scan_lock_);
    cached_panels_.clear();
    cached_at_.reset();
    // Raising the number makes any result kept for the old number stale, and the cleared time
    // makes the next panels() call enumerate.
    ++scan_number_;
}

}  // namespace torvane
