// SPDX-License-Identifier: MIT
#include "bridge/address_follow.hpp"

#include "core/errors.hpp"
#include "core/session_state.hpp"
#include "core/status_log.hpp"
#include "sim/psx_sender.hpp"

namespace torvane {

namespace {

void hand_over(StatusLog& status, PsxSender& link, const SimulatorEndpoint& address) {
    try {
        link.set_simulator_address(address.host, address.port);
    } catch (const std::exception& e) {
        status.log_debug("[PSX] " + describe(e));
    }
}

}  // namespace

SettingsModel::Subscription follow_simulator_address(SessionState& session, PsxSender& link,
                                                     const SimulatorEndpoint& started_with) {
    SettingsModel::Subscription subscription =
        session.settings.subscribe([&status = session.status, &link](SettingsChange change, const SettingsValues& now) {
            if (change == SettingsChange::simulator_address) hand_over(status, link, now.simulator);
        });
    if (const SimulatorEndpoint now = session.settings.values().simulator; now != started_with)
        hand_over(session.status, link, now);
    return subscription;
}

}  // namespace torvane
