// SPDX-License-Identifier: MIT
#pragma once
// Checking the simulator's address as a user types it in the settings panel: a host (a
// computer name or an IPv4 address) and a port (1 to 65535). Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace torvane {

struct SimulatorAddressCheck {
    std::optional<std::string> problem;  // what is wrong, in a sentence; none when usable
    std::string host;                    // trimmed
    int port = 0;
};

SimulatorAddressCheck check_simulator_address(std::string_view host, std::string_view port);

}  // namespace torvane
