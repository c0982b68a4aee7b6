// SPDX-License-Identifier: MIT
#pragma once
// Client of the virtual panel's control socket, for end-to-end tests and tools: press
// keys, unplug, read back the screen, LEDs, backlight and counters.
// One instance per thread; calls are blocking request/answer exchanges.

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::vpanel {

struct ControlResult {
    bool ok = false;
    std::vector<std::string> lines;
    std::string error;
};

// One decoded display row; each string holds 24 entries (text is UTF-8, 24 characters).
struct ScreenRow {
    std::string text;
    std::string colours;  // format letters
    std::string sizes;    // 'L' large, 'S' small
    std::string inverse;  // 'I' inverse, '.' normal
};
using ScreenDump = std::array<ScreenRow, 14>;

class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VirtualPanelControl {
public:
    // control_socket: the panel's control socket (by default the panel socket + ".ctl").
    explicit VirtualPanelControl(std::string control_socket);
    ~VirtualPanelControl();
    VirtualPanelControl(const VirtualPanelControl&) = delete;
    VirtualPanelControl& operator=(const VirtualPanelControl&) = delete;

    // Connects, retrying until the panel answers or `timeout_s` passes.
    bool connect(double timeout_s = 10.0);
    // Any command line; throws ControlError when the panel cannot be reached.
    ControlResult command(const std::string& line);

    // The commands below throw ControlError when the panel refuses them.
    void press(const std::string& key, double seconds = 0.1);
    void hold(const std::string& key, double seconds);
    void type(const std::string& text);
    void unplug();
    void plug();
    void png(const std::string& path, int scale = 2);
    ScreenDump screen();
    std::map<std::string, int> leds();          // EXEC, DSPY, FAIL, MSG, OFST -> 0/1
    std::map<std::string, int> brightness();    // screen, key -> 0..255
    std::map<std::string, std::string> stats();
    long stat(const std::string& name);         // a numeric entry of stats()
    std::vector<std::string> violations();

    // Polls the screen until a row contains `text`; false after `timeout_s`.
    bool wait_for_text(const std::string& text, double timeout_s);
    // Polls stats until stat(name) >= value; false after `timeout_s`.
    bool wait_for_stat(const std::string& name, long value, double timeout_s);

private:
    std::vector<std::string> checked(const std::string& line);

    std::string path_;
    int fd_ = -1;
    std::string buffer_;
};

// Parses the lines of "screen"; rows that do not parse stay empty.
ScreenDump parse_screen(const std::vector<std::string>& lines);

}  // namespace torvane::vpanel
