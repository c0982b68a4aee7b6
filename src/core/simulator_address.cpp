// SPDX-License-Identifier: MIT
#include "core/simulator_address.hpp"

#include <algorithm>
#include <vector>

#include "core/text.hpp"

namespace torvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Empty text is not all digits.
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }
bool has_hex_prefix(std::string_view s) { return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

// Splits on every dot and keeps empty labels: "a..b." gives "a", "", "b", "". Empty text gives one
// empty label, so the result always has at least one label.
std::vector<std::string_view> labels_of(std::string_view text) {
    std::vector<std::string_view> labels;
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = text.find('.', at);
        labels.push_back(text.substr(at, dot == std::string_view::npos ? text.npos : dot - at));
        if (dot == std::string_view::npos) return labels;
        at = dot + 1;
    }
}

// A label the C library may read as a number: decimal or octal digits, or hexadecimal.
bool looks_numeric(std::string_view label) {
    // "0x" alone counts as numeric because the range after the prefix is empty; "12a" does not.
    if (has_hex_prefix(label)) return std::all_of(label.begin() + 2, label.end(), is_hex_digit);
    return all_digits(label);
}

// Labels of letters, digits and hyphens (1 to 63 each, no hyphen at either end), at most
// 253 characters in all.
bool is_host_name(std::string_view text, const std::vector<std::string_view>& labels) {
    if (text.size() > 253) return false;
    for (std::string_view label : labels) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!is_letter(c) && !is_digit(c) && c != '-') return false;
    }
    return true;
}

// The reasons are short: the window shows them on one line after "Host: ".
SimulatorHost refused(std::string problem) {
    SimulatorHost host;
    host.problem = std::move(problem);
    return host;
}

// labels: of a host whose last label looks numeric.
SimulatorHost classify_numeric(const std::vector<std::string_view>& labels) {
    if (std::any_of(labels.begin(), labels.end(), has_hex_prefix))
        return refused("an IPv4 address is decimal, not hexadecimal");
    // Empty labels pass here, so "1..2.3" is reported by the part-count check instead.
    if (!std::all_of(labels.begin(), labels.end(), [](std::string_view l) { return l.empty() || all_digits(l); }))
        return refused("neither an IPv4 address nor a computer name");
    if (labels.size() != 4 || std::any_of(labels.begin(), labels.end(), [](std::string_view l) { return l.empty(); }))
        return refused("an IPv4 address has four parts (192.168.1.20)");
    // Lengths over 3 are caught before std::stoi, which therefore only sees one to three digits.
    // Empty labels are already refused above.
    if (std::any_of(labels.begin(), labels.end(),
                    [](std::string_view l) { return l.size() > 3 || std::stoi(std::string(l)) > 255; }))
        return refused("each number of an IPv4 address is 0 to 255");
    if (std::any_of(labels.begin(), labels.end(), [](std::string_view l) { return l.size() > 1 && l[0] == '0'; }))
        return refused("an IPv4 address has no leading zeros");
    SimulatorHost host;
    host.form = SimulatorHost::Form::ipv4_address;
    // Every label is now 0..255 with no leading zeros, so each fits in a byte.
    for (std::size_t i = 0; i < 4; ++i) host.address[i] = static_cast<std::uint8_t>(std::stoi(std::string(labels[i])));
    return host;
}

}  // namespace

SimulatorHost classify_simulator_host(std::string_view host) {
    if (host.empty()) return refused("enter the simulator computer's name or IPv4 address");
    const std::vector<std::string_view> labels = labels_of(host);
    // Only the last label decides the path. "host.10" takes the numeric path and is refused as
    // neither form, while "10.host" is checked as a name and accepted.
    if (looks_numeric(labels.back())) return classify_numeric(labels);
    if (!is_host_name(host, labels)) return refused("not a valid computer name");
    SimulatorHost name;
    name.form = SimulatorHost::Form::name;
    return name;
}

SimulatorAddressCheck check_simulator_address(std::string_view host_text, std::string_view port_text) {
    SimulatorAddressCheck check;
    // The trimmed host is kept in check.host even when it is refused.
    check.host = std::string(text::trim(host_text));
    const SimulatorHost host = classify_simulator_host(check.host);
    if (host.form == SimulatorHost::Form::refused) {
        check.problem = "Host: " + host.problem;
        return check;
    }

    const std::string_view port = text::trim(port_text);
    // At most five digits reach std::stoi, so it cannot overflow. "080" gives 80, "65536" fails
    // the range check, and empty or non-digit text gives 0 and is refused.
    const bool digits = !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), is_digit);
    const int number = digits ? std::stoi(std::string(port)) : 0;
    if (number < 1 || number > 65535) {
        check.problem = "Port: enter a whole number from 1 to 65535";
        return check;
    }
    // check.problem stays empty, which callers take as acceptance.
    check.port = number;
    return check;
}

}  // namespace torvane
