// SPDX-License-Identifier: MIT
#pragma once
// Which panels this program may drive. The supervisor claims a panel (takes its lock)
// when it chooses it, and keeps the claim until the run has closed the panel, so no other
// program can take the panel between the choice and the run, and the run opens exactly
// the panel that was locked. The settings panel asks which panels other programs hold.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "panel/hid_device.hpp"

namespace torvane {

// A supported panel seen by the USB scan.
struct ConnectedPanel {
    std::uint16_t product_id = 0;
    std::string path;
    std::string lock_name;
};

// One USB scan's panels; `number` grows with every enumeration, so a result derived from a
// scan can tell whether the scan is still the same.
struct PanelScan {
    std::vector<ConnectedPanel> panels;
    std::uint64_t number = 0;
};

// What names a panel's lock: its serial number where it has one (the same on any USB
// port), else its HID path.
std::string panel_lock_name(const HidDeviceInfo& info);

// The panels of the last USB scan, cached like _scan_connected_pids (same cache).
PanelScan _scan_connected_panels(bool force);

// Takes the lock of a connected panel of this product id (from the cached scan) and keeps
// it as this program's claim; the run then opens that panel's path. False when none of
// them is free; a panel found in use, or whose lock cannot be taken, is logged once until
// it has been claimed (again when the reason changes).
bool _claim_panel(std::uint16_t product_id);
// Drops the claim after a run; the next choice claims afresh.
void _release_panel_claim();
bool _holds_panel_claim();

// Product ids connected now whose every panel is held by another program or has a lock
// that cannot be taken (a panel this program holds is not "in use"). From the cached scan; the locks are tried again only
// when the scan has been renewed.
std::set<std::uint16_t> _panels_in_use();
// "[HID] PFP7 Captain is in use by another program" and what follows from it.
std::string panel_in_use_text(std::uint16_t product_id);
// "[HID] PFP7 Captain counts as in use: its lock cannot be taken: {reason}": a lock file
// that cannot be opened or is not a file makes the panel as unavailable as a held one.
std::string panel_unlockable_text(std::uint16_t product_id, const std::string& reason);
// The line the settings panel logs when the user picks a model _panels_in_use reported:
// why it is not free, and until when.
std::string panel_not_selectable_text(std::uint16_t product_id);

}  // namespace torvane
