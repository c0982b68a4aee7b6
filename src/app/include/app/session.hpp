// SPDX-License-Identifier: MIT
#pragma once
// The session: what one program, or one test, runs the bridge with. main builds one and
// hands it by reference to the window, the supervisor and the bridge run; a test builds
// its own with its fakes, and two sessions in one process share no configuration, settings
// file, panel, scan, claim, window or stop. What the core libraries see of it is its
// SessionState (core/session_state.hpp).
// Threads: each member says which threads call it; the session itself is never replaced,
// and its members are made once, when it is built.

#include <filesystem>
#include <optional>

#include "app/supervisor/bridge_control.hpp"
#include "app/panel_choice/panel_claim.hpp"
#include "app/panel_choice/usb_scan.hpp"
#include "core/clock.hpp"
#include "core/session_state.hpp"
#include "panel/hid_device.hpp"

namespace torvane {

// What a session is built with. The program hands the system's (system_session_parts in
// app/program/program_start.hpp); a test hands its in-memory panels, a clock it moves by hand and a
// lock folder of its own.
struct SessionParts {
    HidBackend& hid_backend;
    TimerClock& clock;
    // The lock folder before $TORVANE_LOCK_DIR and the system's (panel_lock_folder).
    std::optional<std::filesystem::path> lock_folder;
};

struct Session : SessionState {
    explicit Session(const SessionParts& parts)
        : hid_backend(parts.hid_backend),
          clock(parts.clock),
          usb_scan(hid_backend, clock, status),
          panel_claim(*this, usb_scan, parts.lock_folder) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The panels the session finds and opens; its scans and its runs use it.
    HidBackend& hid_backend;
    // The supervisor's time base: the scan cache ages by it, and the wait between two scans
    // for a panel runs on it.
    TimerClock& clock;
    // The supervisor's stop source and why it was raised.
    BridgeControl bridge_control;
    UsbScan usb_scan;
    PanelClaim panel_claim;

    // Where this session's panel and settings-file locks live.
    std::filesystem::path lock_folder() const { return panel_claim.lock_folder(); }
};

}  // namespace torvane
