// SPDX-License-Identifier: MIT
#pragma once
// The USB scan shared by the supervisor (forced scans before each choice of a panel) and
// the settings panel's list (cached scans, often). An enumeration can block for a while,
// so a scan younger than USB_SCAN_CACHE_SECONDS is answered from the cache unless forced.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/status_log.hpp"
#include "core/thread_annotations.hpp"
#include "panel/hid_device.hpp"

namespace torvane {

inline constexpr double USB_SCAN_CACHE_SECONDS = 3.0;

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

// One session's scan of its HID backend; the cache ages by the session's clock.
// Threads: the bridge thread (the supervisor) and the panel list's gathering thread.
// scan_lock_ guards the cache. It is never held during an enumeration: two scans may run
// at once, and the one finishing last is stored.
class UsbScan {
public:
    UsbScan(HidBackend& backend, TimerClock& clock, StatusLog& status)
        : backend_(backend), clock_(clock), status_(status) {}
    UsbScan(const UsbScan&) = delete;
    UsbScan& operator=(const UsbScan&) = delete;

    // The supported panels connected now; the cached result up to USB_SCAN_CACHE_SECONDS
    // old unless forced. A failed enumeration finds none (and is cached like any other).
    PanelScan panels(bool force) EXCLUDES(scan_lock_);
    // Their product ids.
    std::set<std::uint16_t> pids(bool force) EXCLUDES(scan_lock_);
    // Drops the cache: the next scan enumerates, and its number is a new one.
    void forget() EXCLUDES(scan_lock_);

private:
    std::vector<ConnectedPanel> enumerate_supported_panels();

    HidBackend& backend_;
    TimerClock& clock_;
    StatusLog& status_;  // a failed enumeration, at debug level
    Mutex scan_lock_;
    std::vector<ConnectedPanel> cached_panels_ GUARDED_BY(scan_lock_);
    std::uint64_t scan_number_ GUARDED_BY(scan_lock_) = 0;
    // When the cached scan began (on clock_); none before the first.
    std::optional<double> cached_at_ GUARDED_BY(scan_lock_);
};

}  // namespace torvane
