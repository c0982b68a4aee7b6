// SPDX-License-Identifier: MIT
#pragma once
// What the window asks of the simulator link: the CDU buttons, the about box and the
// simulator's address from the settings panel.

#include <string_view>

namespace torvane {

class CduLink {
public:
    virtual ~CduLink() = default;
    virtual bool set_active_cdu(std::string_view cdu) = 0;
    virtual void show_about_overlay() = 0;
    virtual void hide_about_overlay() = 0;
    // Connect to this simulator from now on, at once; false when it is the address in use.
    virtual bool set_simulator_address(std::string_view host, int port) = 0;
};

}  // namespace torvane
