// SPDX-License-Identifier: MIT
#include "control/panel_control.hpp"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "wire/unix_socket.hpp"

namespace torvane::vpanel {

namespace {
// POLL_INTERVAL is the wait between attempts in connect, wait_for_text and wait_for_stat.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

// Each line is split on single spaces into key=value items. Items with no '=' are skipped, and a
// repeated key keeps its last value. For example, "a=1 b=x=y" gives a → "1" and b → "x=y".
std::map<std::string, std::string> key_values(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> out;
    for (const std::string& line : lines) {
        std::size_t start = 0;
        while (start < line.size()) {
            std::size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            std::string item = line.substr(start, end - start);
            std::size_t eq = item.find('=');
            if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
            start = end + 1;
        }
    }
    return out;
}

// atoi turns values that are not numbers into 0.
std::map<std::string, int> numbers(const std::vector<std::string>& lines) {
    std::map<std::string, int> out;
    for (const auto& [k, v] : key_values(lines)) out[k] = std::atoi(v.c_str());
    return out;
}
}  // namespace

ScreenDump parse_screen(const std::vector<std::string>& lines) {
    ScreenDump dump;
    for (const std::string& line : lines) {
        // NN|text|colours|sizes|inverse; the text may hold '|', the other fields are fixed.
        if (line.size() < 3 || line[2] != '|') continue;
        // The row number is the first two characters, so "03|..." goes to row 3.
        int row = std::atoi(line.substr(0, 2).c_str());
        if (row < 0 || row >= 14) continue;
        constexpr std::size_t TAIL = 3 * 25;  // "|" + 24, three times
        if (line.size() < 3 + TAIL) continue;
        // The three fixed fields are counted back from the end because the text in front of them
        // may hold '|' and multi-byte UTF-8 characters.
        std::size_t tail = line.size() - TAIL;
        ScreenRow& r = dump[static_cast<std::size_t>(row)];
        r.text = line.substr(3, tail - 3);
        // The offsets 1, 26 and 51 skip the '|' that comes before each 24-character field.
        r.colours = line.substr(tail + 1, 24);
        r.sizes = line.substr(tail + 26, 24);
        r.inverse = line.substr(tail + 51, 24);
    }
    return dump;
}

VirtualPanelControl::VirtualPanelControl(std::string control_socket) : path_(std::move(control_socket)) {}

VirtualPanelControl::~VirtualPanelControl() { close_fd(fd_); }

bool VirtualPanelControl::connect(double timeout_s) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        // Each attempt closes the previous descriptor first. A timeout of 0 gives exactly one
        // attempt.
        close_fd(fd_);
        fd_ = connect_unix(path_);
        if (fd_ >= 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

ControlResult VirtualPanelControl::command(const std::string& line) {
    // The first command connects lazily, with a single attempt.
    if (fd_ < 0 && !connect(0)) throw ControlError("virtual panel not reachable at " + path_);
    std::string out = line + "\n";
    if (!send_all(fd_, out.data(), out.size())) throw ControlError("virtual panel closed the control connection");
    ControlResult result;
    for (;;) {
        std::size_t nl;
        // Reading goes on until a whole line is buffered. Bytes after the newline stay in buffer_
        // for the next reply.
        while ((nl = buffer_.find('\n')) == std::string::npos) {
            char chunk[4096];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) throw ControlError("virtual panel closed the control connection");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        std::string reply = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        // Reply lines pile up in result.lines until an "ok" or "error: " line ends the answer.
        if (reply == "ok") {
            result.ok = true;
            return result;
        }
        if (reply.rfind("error: ", 0) == 0) {
            // The 7 skips the length of "error: ".
            result.error = reply.substr(7);
            return result;
        }
        result.lines.push_back(reply);
    }
}

std::vector<std::string> VirtualPanelControl::checked(const std::string& line) {
    ControlResult r = command(line);
    // The thrown text starts with the quoted command that failed.
    if (!r.ok) throw ControlError("\"" + line + "\": " + r.error);
    return r.lines;
}

void VirtualPanelControl::press(const std::string& key, double seconds) {
    char buf[32];
    // Seconds are written with three decimals: press("A", 0.1) sends "press A 0.100".
    std::snprintf(buf, sizeof buf, " %.3f", seconds);
    checked("press " + key + buf);
}
void VirtualPanelControl::hold(const std::string& key, double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %.3f", seconds);
    checked("hold " + key + buf);
}
void VirtualPanelControl::type(const std::string& text) { checked("type " + text); }
void VirtualPanelControl::unplug() { checked("unplug"); }
void VirtualPanelControl::plug() { checked("plug"); }
void VirtualPanelControl::png(const std::string& path, int scale) { checked("png " + path + " " + std::to_string(scale)); }
ScreenDump VirtualPanelControl::screen() { return parse_screen(checked("screen")); }
std::map<std::string, int> VirtualPanelControl::leds() { return numbers(checked("leds")); }
std::map<std::string, int> VirtualPanelControl::brightness() { return numbers(checked("brightness")); }
std::map<std::string, std::string> VirtualPanelControl::stats() { return key_values(checked("stats")); }
std::vector<std::string> VirtualPanelControl::violations() { return checked("violations"); }

// atol reads a value that is not a number as 0. A statistic that is missing throws instead.
long VirtualPanelControl::stat(const std::string& name) {
    auto s = stats();
    auto it = s.find(name);
    if (it == s.end()) throw ControlError("no statistic " + name);
    return std::atol(it->second.c_str());
}

bool VirtualPanelControl::wait_for_text(const std::string& text, double timeout_s) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        // Each pass sends a screen command. The deadline is checked only after a pass, so even a
        // timeout of 0 looks once.
        for (const ScreenRow& row : screen()) {
            if (row.text.find(text) != std::string::npos) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

bool VirtualPanelControl::wait_for_stat(const std::string& name, long value, double timeout_s) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        // This asks for the full stats on each pass. As with wait_for_text, it checks at least
        // once before the deadline counts.
        if (stat(name) >= value) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

}  // namespace torvane::vpanel
