// The supervisor's claim on its panel, and the settings panel's view of the panels other
// programs hold. The claim is taken and dropped on the bridge thread; the window thread
// reads it to tell its own panel from another program's.

#include "app/panel_claim.hpp"

#include <cstdio>
#include <memory>
#include <mutex>

#include "app/panel_lock.hpp"
#include "app/supervisor.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

// claim_lock guards every field below. Never held during an enumeration.
std::mutex claim_lock;
std::unique_ptr<PanelLock> claim;
std::string claim_name;  // the lock name of the claimed panel; empty: no claim
bool claimed = false;    // also true for a panel run without its lock (see below)
// Product ids whose refusal has been logged since the last successful claim.
std::set<std::uint16_t> refusals_logged;
// The settings panel's answer and the scan it was found on.
std::set<std::uint16_t> in_use_found;
std::uint64_t in_use_scan = 0;

std::string label_of(std::uint16_t product_id) {
    const DeviceChoice* row = device_choice_by_pid(product_id);
    return row ? std::string(row->label) : pfp_device_label(product_id);
}

}  // namespace

std::string panel_lock_name(const HidDeviceInfo& info) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", info.vendor_id, info.product_id);
    if (!info.serial_number.empty()) return std::string("serial:") + ids + ":" + info.serial_number;
    return "path:" + info.path;
}

std::string panel_in_use_text(std::uint16_t product_id) {
    return "[HID] " + label_of(product_id) + " is in use by another program";
}

bool _claim_panel(std::uint16_t product_id) {
    _release_panel_claim();
    const PanelScan scan = _scan_connected_panels(false);
    bool seen = false;
    for (const ConnectedPanel& panel : scan.panels) {
        if (panel.product_id != product_id) continue;
        seen = true;
        std::unique_ptr<PanelLock> lock;
        try {
            lock = PanelLock::try_take(panel.lock_name);
            if (!lock) continue;
        } catch (const std::exception& e) {
            // A lock folder that cannot be used must not cost the user the panel: it is
            // run as before locks existed.
            log("[HID] cannot lock " + label_of(product_id) + ", using it without a lock: " + describe(e));
        }
        {
            std::lock_guard lk(claim_lock);
            claim = std::move(lock);
            claim_name = panel.lock_name;
            claimed = true;
            refusals_logged.clear();
        }
        PFP_DEVICE_PATH.store(panel.path);
        return true;
    }
    if (seen) {
        bool first;
        {
            std::lock_guard lk(claim_lock);
            first = refusals_logged.insert(product_id).second;
        }
        if (first) log(panel_in_use_text(product_id));
    }
    return false;
}

void _release_panel_claim() {
    std::unique_ptr<PanelLock> dropped;
    {
        std::lock_guard lk(claim_lock);
        dropped = std::move(claim);
        claim_name.clear();
        claimed = false;
    }
    PFP_DEVICE_PATH.store(std::string());
}

bool _holds_panel_claim() {
    std::lock_guard lk(claim_lock);
    return claimed;
}

std::set<std::uint16_t> _panels_in_use() {
    const PanelScan scan = _scan_connected_panels(false);
    std::string own;
    {
        std::lock_guard lk(claim_lock);
        if (scan.number == in_use_scan) return in_use_found;
        own = claim_name;
    }
    std::set<std::uint16_t> free_ones, held;
    for (const ConnectedPanel& panel : scan.panels) {
        bool free = panel.lock_name == own;
        if (!free) {
            try {
                // Taken and dropped at once: a program choosing at this moment may see the
                // panel busy and try again at its next scan.
                free = PanelLock::try_take(panel.lock_name) != nullptr;
            } catch (const std::exception&) {
                free = true;  // without a lock folder nobody can hold the panel
            }
        }
        (free ? free_ones : held).insert(panel.product_id);
    }
    std::set<std::uint16_t> in_use;
    for (std::uint16_t pid : held)
        if (!free_ones.contains(pid)) in_use.insert(pid);
    std::lock_guard lk(claim_lock);
    in_use_found = in_use;
    in_use_scan = scan.number;
    return in_use;
}

}  // namespace torvane
