// SPDX-License-Identifier: MIT
#pragma once
// Which panels this program may drive. The supervisor claims a panel (takes its lock)
// when it chooses it, and keeps the claim until the run has closed the panel, so no other
// program can take the panel between the choice and the run, and the run opens exactly
// the panel that was locked. The settings panel asks which panels other programs hold.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/panel_choice/panel_lock.hpp"
#include "app/panel_choice/usb_scan.hpp"
#include "core/session_state.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

// One session's claim, on the panels of its USB scan, with its locks in
// panel_lock_folder(chosen_folder). The claimed panel's path is the session's device path
// (the session's device.path), which the run opens.
// Threads: claim and release on the bridge thread (the supervisor); held, panels_in_use
// and not_selectable_text from the panel list's gathering thread and the window thread.
// claim_lock_ guards every field below it; it is never held during an enumeration or
// while a lock file is tried.
class PanelClaim {
public:
    PanelClaim(SessionState& session, UsbScan& scan, std::optional<std::filesystem::path> chosen_folder)
        : session_(session), scan_(scan), chosen_folder_(std::move(chosen_folder)) {}
    PanelClaim(const PanelClaim&) = delete;
    PanelClaim& operator=(const PanelClaim&) = delete;

    // Takes the lock of a connected panel of this product id (from the cached scan) and
    // keeps it as this program's claim; the run then opens that panel's path. False when
    // none of them is free; a panel found in use, or whose lock cannot be taken, is logged
    // once until it has been claimed (again when the reason changes).
    bool claim(std::uint16_t product_id) EXCLUDES(claim_lock_);
    // Drops the claim after a run; the next choice claims afresh.
    void release() EXCLUDES(claim_lock_);
    bool held() const EXCLUDES(claim_lock_);

    // Product ids connected now whose every panel is held by another program or has a
    // lock that cannot be taken (a panel this program holds is not "in use"). From the
    // cached scan; the locks are tried again only when the scan has been renewed.
    std::set<std::uint16_t> panels_in_use() EXCLUDES(claim_lock_);
    // The line the settings panel logs when the user picks a model panels_in_use
    // reported: why it is not free, and until when.
    std::string not_selectable_text(std::uint16_t product_id) const EXCLUDES(claim_lock_);

    // The folder of the locks: the chosen one, else the system's (asked afresh).
    std::filesystem::path lock_folder() const { return panel_lock_folder(chosen_folder_); }

private:
    SessionState& session_;
    UsbScan& scan_;
    const std::optional<std::filesystem::path> chosen_folder_;
    mutable Mutex claim_lock_;
    std::unique_ptr<PanelLock> claim_ GUARDED_BY(claim_lock_);
    std::string claim_name_ GUARDED_BY(claim_lock_);  // the lock name of the claimed panel; empty: no claim
    // Per product id, the refusal last logged since the last successful claim: said once,
    // and again only when the reason changes.
    std::map<std::uint16_t, std::string> refusals_logged_ GUARDED_BY(claim_lock_);
    // The settings panel's answer, why each of its models is not free, and the scan it was
    // found on.
    std::map<std::uint16_t, std::string> in_use_found_ GUARDED_BY(claim_lock_);
    std::uint64_t in_use_scan_ GUARDED_BY(claim_lock_) = 0;
};

// "[HID] PFP7 Captain is in use by another program" and what follows from it.
std::string panel_in_use_text(std::uint16_t product_id);
// "[HID] PFP7 Captain counts as in use: its lock cannot be taken: {reason}": a lock file
// that cannot be opened or is not a file makes the panel as unavailable as a held one.
std::string panel_unlockable_text(std::uint16_t product_id, const std::string& reason);

}  // namespace torvane
