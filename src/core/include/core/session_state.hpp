// SPDX-License-Identifier: MIT
#pragma once
// The part of a session the core libraries see: what one program's runs share, handed by
// reference to the bridge run, the simulator link, the panel drivers and the window. The
// app's Session is one of these with its supervisor's parts added; a test builds its own,
// and two in one process see nothing of each other.
// Threads: every member is safe from any thread and says how; the members are made once,
// with the session.

#include <atomic>

#include "core/device_identity.hpp"
#include "core/runtime_config.hpp"
#include "core/settings_model.hpp"
#include "core/status_log.hpp"
#include "core/window_port.hpp"

namespace torvane {

struct SessionState {
    SessionState() = default;
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    // Where the session's messages go. First, so that every other member may log.
    StatusLog status;
    // The active CDU, the backlight step, the colours and the ATC key mode.
    RuntimeConfig runtime_config;
    // The panel of the runs: its product id, destination bytes, label and HID path.
    DeviceIdentity device;
    // The settings file and what it holds: the settings, their changes and who listens to them.
    SettingsModel settings{status};
    // The window once it exists (set and cleared by the window program); code
    // outside the window tests for it before calling it.
    std::atomic<WindowPort*> window{nullptr};
};

}  // namespace torvane
