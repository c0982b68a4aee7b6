// SPDX-License-Identifier: MIT
#include "core/simulator_address.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace torvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Four dot-separated numbers 0 to 255.
bool is_ipv4_address(std::string_view text) {
    int parts = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = text.find('.', at);
        const std::string_view part = text.substr(at, dot == std::string_view::npos ? text.npos : dot - at);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), is_digit)) return false;
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

// Labels of letters, digits and hyphens (1 to 63 each, no hyphen at either end), at most
// 253 characters in all.
bool is_host_name(std::string_view text) {
    if (text.size() > 253) return false;
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = text.find('.', at);
        const std::string_view label = text.substr(at, dot == std::string_view::npos ? text.npos : dot - at);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!is_letter(c) && !is_digit(c) && c != '-') return false;
        if (dot == std::string_view::npos) return true;
        at = dot + 1;
    }
}

}  // namespace

SimulatorAddressCheck check_simulator_address(std::string_view host_text, std::string_view port_text) {
    SimulatorAddressCheck check;
    check.host = std::string(text::trim(host_text));
    const std::string_view host = check.host;
    // Only digits and dots means the user meant an IPv4 address: "192.168.1.300" is a typo,
    // not a name.
    const bool looks_numeric = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return is_digit(c) || c == '.';
    });
    if (host.empty()) {
        check.problem = "Host: enter the simulator computer's name or IPv4 address";
    } else if (looks_numeric ? !is_ipv4_address(host) : !is_host_name(host)) {
        check.problem = looks_numeric ? "Host: not a valid IPv4 address (such as 192.168.1.20)"
                                      : "Host: not a valid computer name";
    }
    if (check.problem) return check;

    const std::string_view port = text::trim(port_text);
    const bool digits = !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), is_digit);
    const int number = digits ? std::stoi(std::string(port)) : 0;
    if (number < 1 || number > 65535) {
        check.problem = "Port: enter a whole number from 1 to 65535";
        return check;
    }
    check.port = number;
    return check;
}

}  // namespace torvane
