// SPDX-License-Identifier: MIT
#pragma once
// What the window asks of the simulator link: the CDU buttons and the about box.

#include <string_view>

namespace torvane {

class CduLink {
public:
    virtual ~CduLink() = default;
    virtual bool set_active_cdu(std::string_view cdu) = 0;
    virtual void show_about_overlay() = 0;
    virtual void hide_about_overlay() = 0;
};

}  // namespace torvane
