// SPDX-License-Identifier: MIT
#pragma once
// Which panel the supervisor's runs drive, and the lines it logs while it has none: the
// library's own steps (the supervisor loop, the device selection), open to its tests.
// Called on the bridge thread (the supervisor) and on the window thread (the device
// selection).

#include <cstdint>
#include <optional>

#include "app/session.hpp"
#include "core/device_table.hpp"

namespace torvane {

// The panel the session's settings name ([FMC] PID, or the choice made since) when it is a
// supported one.
std::optional<std::uint16_t> configured_device_pid(const SessionState& session);
// Makes choice the device of the session's runs. With save, it becomes the settings' panel
// too; a save that fails is logged and the choice stands all the same.
const DeviceChoice& set_runtime_device(SessionState& session, const DeviceChoice& choice, bool save);
// The configured panel when it is connected and free, else the first connected free one in
// table order (saved as the choice); claimed by the session for the run. None when no
// supported panel can be had. The scan is forced unless force_scan is false.
const DeviceChoice* resolve_connected_device(Session& session, bool force_scan = true);
// The waiting block: a wait for a panel to be plugged in when the settings name none (no
// file, or no [FMC] PID), the two "[ERROR]" lines when they name one that is not supported,
// else the configured panel.
void log_no_connected_device(SessionState& session);
// The debug line of each scan that found no panel.
void log_reconnect_retry(SessionState& session);

}  // namespace torvane
