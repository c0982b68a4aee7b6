// SPDX-License-Identifier: MIT
#pragma once
// What the window asks of the simulator link (PsxSender) while a run has one: the CDU
// buttons and the about box. A new simulator address reaches the link through the
// settings, not through the window.

#include <string_view>

namespace torvane {

class PsxSenderPort {
public:
    virtual ~PsxSenderPort() = default;
    virtual bool set_active_cdu(std::string_view cdu) = 0;
    virtual void show_about_overlay() = 0;
    virtual void hide_about_overlay() = 0;
};

}  // namespace torvane
