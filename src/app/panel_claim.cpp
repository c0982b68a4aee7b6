// SPDX-License-Identifier: MIT
// The supervisor's claim on its panel, and the settings panel's view of the panels other
// programs hold. The claim is taken and dropped on the bridge thread; the window thread
// reads it to tell its own panel from another program's.

#include "app/panel_claim.hpp"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "app/panel_lock.hpp"
#include "app/supervisor.hpp"
#include "core/bridge_status.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

// claim_lock guards every field below. Never held during an enumeration.
std::mutex claim_lock;
std::unique_ptr<PanelLock> claim;
std::string claim_name;  // the lock name of the claimed panel; empty: no claim
// Per product id, the refusal last logged since the last successful claim: said once, and
// again only when the reason changes.
std::map<std::uint16_t, std::string> refusals_logged;
// The settings panel's answer, why each of its models is not free, and the scan it was
// found on.
std::map<std::uint16_t, std::string> in_use_found;
std::uint64_t in_use_scan = 0;

std::set<std::uint16_t> keys_of(const std::map<std::uint16_t, std::string>& reasons) {
    std::set<std::uint16_t> keys;
    for (const auto& entry : reasons) keys.insert(entry.first);
    return keys;
}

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

std::string panel_unlockable_text(std::uint16_t product_id, const std::string& reason) {
    return "[HID] " + label_of(product_id) + " counts as in use: its lock cannot be taken: " + reason;
}

bool _claim_panel(std::uint16_t product_id) {
    _release_panel_claim();
    const PanelScan scan = _scan_connected_panels(false);
    bool seen = false;
    std::string lock_failure;  // why the first lock that could not be taken failed
    for (const ConnectedPanel& panel : scan.panels) {
        if (panel.product_id != product_id) continue;
        seen = true;
        std::unique_ptr<PanelLock> lock;
        try {
            lock = PanelLock::try_take(panel.lock_name);
        } catch (const std::exception& e) {
            // Not free as far as this program can tell: another program may drive the
            // panel, and two of them send every key twice.
            if (lock_failure.empty()) lock_failure = describe(e);
            continue;
        }
        if (!lock) continue;
        {
            std::lock_guard lk(claim_lock);
            claim = std::move(lock);
            claim_name = panel.lock_name;
            refusals_logged.clear();
        }
        PFP_DEVICE_PATH.store(panel.path);
        return true;
    }
    if (seen) {
        const std::string why =
            lock_failure.empty() ? panel_in_use_text(product_id) : panel_unlockable_text(product_id, lock_failure);
        bool changed;
        {
            std::lock_guard lk(claim_lock);
            std::string& last = refusals_logged[product_id];
            changed = last != why;
            last = why;
        }
        if (changed) log(why);
        publish_panel_status(PanelStatus{PanelState::InUse, pfp_device_label(product_id)});
    }
    return false;
}

void _release_panel_claim() {
    std::unique_ptr<PanelLock> dropped;
    {
        std::lock_guard lk(claim_lock);
        dropped = std::move(claim);
        claim_name.clear();
    }
    PFP_DEVICE_PATH.store(std::string());
}

bool _holds_panel_claim() {
    std::lock_guard lk(claim_lock);
    return claim != nullptr;
}

std::set<std::uint16_t> _panels_in_use() {
    const PanelScan scan = _scan_connected_panels(false);
    std::string own;
    {
        std::lock_guard lk(claim_lock);
        if (scan.number == in_use_scan) return keys_of(in_use_found);
        own = claim_name;
    }
    std::set<std::uint16_t> free_ones;
    std::map<std::uint16_t, std::string> held;  // why each held model is not free
    for (const ConnectedPanel& panel : scan.panels) {
        if (panel.lock_name == own) {
            free_ones.insert(panel.product_id);
            continue;
        }
        try {
            // Taken and dropped at once: a program choosing at this moment may see the
            // panel busy and try again at its next scan.
            if (PanelLock::try_take(panel.lock_name)) {
                free_ones.insert(panel.product_id);
                continue;
            }
            held.try_emplace(panel.product_id, panel_in_use_text(panel.product_id));
        } catch (const std::exception& e) {
            // Not free for this program either: choosing it would only make it wait.
            held.try_emplace(panel.product_id, panel_unlockable_text(panel.product_id, describe(e)));
        }
    }
    for (std::uint16_t pid : free_ones) held.erase(pid);
    std::lock_guard lk(claim_lock);
    in_use_found = held;
    in_use_scan = scan.number;
    return keys_of(held);
}

std::string panel_not_selectable_text(std::uint16_t product_id) {
    std::string why;
    {
        std::lock_guard lk(claim_lock);
        if (const auto found = in_use_found.find(product_id); found != in_use_found.end()) why = found->second;
    }
    if (why.empty() || why == panel_in_use_text(product_id))
        return panel_in_use_text(product_id) + "; it cannot be used here until that program lets it go";
    return why + "; it cannot be used here until its lock can be taken";
}

}  // namespace torvane
