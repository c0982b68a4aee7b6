// SPDX-License-Identifier: MIT
// The supervisor's claim on its panel, and the settings panel's view of the panels other
// programs hold.

#include "app/panel_choice/panel_claim.hpp"

#include "core/bridge_status.hpp"
#include "core/device_identity.hpp"
#include "core/device_table.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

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

std::string panel_in_use_text(std::uint16_t product_id) {
    return "[HID] " + label_of(product_id) + " is in use by another program";
}

std::string panel_unlockable_text(std::uint16_t product_id, const std::string& reason) {
    return "[HID] " + label_of(product_id) + " counts as in use: its lock cannot be taken: " + reason;
}

bool PanelClaim::claim(std::uint16_t product_id) {
    release();
    const PanelScan scan = scan_.panels(false);
    bool seen = false;
    std::string lock_failure;  // why the first lock that could not be taken failed
    for (const ConnectedPanel& panel : scan.panels) {
        if (panel.product_id != product_id) continue;
        seen = true;
        std::unique_ptr<PanelLock> lock;
        try {
            lock = PanelLock::try_take(lock_folder(), panel.lock_name);
        } catch (const std::exception& e) {
            // Not free as far as this program can tell: another program may drive the
            // panel, and two of them send every key twice.
            if (lock_failure.empty()) lock_failure = describe(e);
            continue;
        }
        if (!lock) continue;
        {
            MutexLock lk(claim_lock_);
            claim_ = std::move(lock);
            claim_name_ = panel.lock_name;
            refusals_logged_.clear();
        }
        session_.device.path.store(panel.path);
        return true;
    }
    if (seen) {
        const std::string why =
            lock_failure.empty() ? panel_in_use_text(product_id) : panel_unlockable_text(product_id, lock_failure);
        bool changed;
        {
            MutexLock lk(claim_lock_);
            std::string& last = refusals_logged_[product_id];
            changed = last != why;
            last = why;
        }
        if (changed) session_.status.log(why);
        publish_panel_status(session_, PanelStatus{PanelState::InUse, pfp_device_label(product_id)});
    }
    return false;
}

void PanelClaim::release() {
    std::unique_ptr<PanelLock> dropped;
    {
        MutexLock lk(claim_lock_);
        dropped = std::move(claim_);
        claim_name_.clear();
    }
    session_.device.path.store(std::string());
}

bool PanelClaim::held() const {
    MutexLock lk(claim_lock_);
    return claim_ != nullptr;
}

std::set<std::uint16_t> PanelClaim::panels_in_use() {
    const PanelScan scan = scan_.panels(false);
    std::string own;
    {
        MutexLock lk(claim_lock_);
        if (scan.number == in_use_scan_) return keys_of(in_use_found_);
        own = claim_name_;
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
            if (PanelLock::try_take(lock_folder(), panel.lock_name)) {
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
    MutexLock lk(claim_lock_);
    in_use_found_ = held;
    in_use_scan_ = scan.number;
    return keys_of(held);
}

std::string PanelClaim::not_selectable_text(std::uint16_t product_id) const {
    std::string why;
    {
        MutexLock lk(claim_lock_);
        if (const auto found = in_use_found_.find(product_id); found != in_use_found_.end()) why = found->second;
    }
    if (why.empty() || why == panel_in_use_text(product_id))
        return panel_in_use_text(product_id) + "; it cannot be used here until that program lets it go";
    return why + "; it cannot be used here until its lock can be taken";
}

}  // namespace torvane
