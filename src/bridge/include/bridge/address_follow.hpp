// SPDX-License-Identifier: MIT
#pragma once
// A run's simulator link follows the address the user saves while it runs.

#include "core/settings_model.hpp"

namespace torvane {

struct SessionState;
class PsxSender;

// Hands psx_sender every simulator address saved from now on until the subscription ends (before
// the link stops), and at once the saved address when it is no longer started_with: a save
// between the run's start and this call is not missed.
[[nodiscard]] SettingsModel::Subscription follow_simulator_address(SessionState& session, PsxSender& psx_sender,
                                                                   const SimulatorEndpoint& started_with);

}  // namespace torvane
