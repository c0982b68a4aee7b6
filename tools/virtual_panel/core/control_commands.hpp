// SPDX-License-Identifier: MIT
#pragma once
// The text commands that scripts, tests and the terminal use to work the panel:
// "press EXEC", "type HELLO", "unplug", "screen", "png /tmp/x.png" and so on (see HELP).
// execute() may be called from several threads; it blocks while a key script runs.

#include <functional>
#include <string>
#include <vector>

namespace torvane::vpanel {

class VirtualPanel;
class KeyDriver;

struct ControlReply {
    bool ok = true;
    std::vector<std::string> lines;
    std::string error;
};

class ControlCommands {
public:
    ControlCommands(VirtualPanel& panel, KeyDriver& keys);

    ControlReply execute(const std::string& line);

    // Renders the display to a PNG; returns an empty text on success, else the reason.
    // Installed by the Qt application; without it "png" is refused.
    std::function<std::string(const std::string& path, int scale)> png_renderer;
    // Asked by "quit".
    std::function<void()> on_quit;

    static const std::vector<std::string>& help();

private:
    VirtualPanel& panel_;
    KeyDriver& keys_;
};

// The dumps behind "screen", "leds", "brightness" and "stats", also used by the tests.
std::vector<std::string> screen_lines(const VirtualPanel& panel);
std::string leds_line(const VirtualPanel& panel);
std::string brightness_line(const VirtualPanel& panel);
std::vector<std::string> stats_lines(const VirtualPanel& panel);
std::string utf8(char32_t cp);

}  // namespace torvane::vpanel
