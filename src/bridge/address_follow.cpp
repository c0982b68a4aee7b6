// SPDX-License-Identifier: MIT
#include "bridge/address_follow.hpp"

#include "core/errors.hpp"
#include "core/session_state.hpp"
#include "core/status_log.hpp"
#include "sim/psx_sender.hpp"

namespace torvane {

namespace {

// A failed hand-over is only logged at debug level, so a bad address neither ends the run nor
// escapes the settings callback.
void hand_over(StatusLog& status, PsxSender& psx_sender, const SimulatorEndpoint& address) {
    try {
        psx_sender.set_simulator_address(address.host, address.port);
    } catch (const std::exception& e) {
        status.log_debug("[PSX] " + describe(e));
    }
}

}  // namespace

SettingsModel::Subscription follow_simulator_address(SessionState& session, PsxSender& psx_sender,
                                                     const SimulatorEndpoint& started_with) {
    // Subscribing before the comparison below means a save after subscribing arrives through this
    // callback and one before it through the check. Other kinds of change are ignored, and status
    // and psx_sender are held by reference.
    SettingsModel::Subscription subscription =
        session.settings.subscribe([&status = session.status, &psx_sender](SettingsChange change, const SettingsValues& now) {
            if (change == SettingsChange::simulator_address) hand_over(status, psx_sender, now.simulator);
        });
    if (const SimulatorEndpoint now = session.settings.values().simulator; now != started_with)
        hand_over(session.status, psx_sender, now);
    return subscription;
}

}  // namespace torvane
