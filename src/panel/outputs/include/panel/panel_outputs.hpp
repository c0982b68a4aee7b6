// SPDX-License-Identifier: MIT
#pragma once
// What the simulator link drives on the panel: the display and the LEDs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

class ScreenOutput {
public:
    virtual ~ScreenOutput() = default;
    // 14 text lines and either 14 colour lines or none (nullptr). Sends nothing before the
    // display has started. Write errors reach the caller.
    virtual void send_lines(const std::vector<std::string>& lines, const std::vector<std::string>* color_lines) = 0;
    virtual void show_welcome_screen(std::string_view version, double seconds = 0.0) = 0;
};

class LightOutput {
public:
    virtual ~LightOutput() = default;
    virtual void apply_psx_cdu_lights_bitmask(std::int64_t state) = 0;
};

}  // namespace torvane
