// SPDX-License-Identifier: MIT
#pragma once
// The simulator's address: a host (a computer name or an IPv4 address) and a port (1 to
// 65535), as the user types it in the settings panel, as the settings file holds it and as
// the link connects to it. Pure; any thread.
//
// Which hosts are numbers. The C library reads numbers its own loose way: "010.0.0.1" is
// octal (8.0.0.1), "0x7f.1" hexadecimal, "127.1" is 127.0.0.1. So a host is taken as an
// IPv4 address only in plain dotted decimal, and any other host that could be read as a
// number is refused rather than passed on:
//   - a host "looks numeric" when its last label (after its last dot, or the whole host)
//     is all digits, or "0x"/"0X" followed by hex digits or by nothing. No computer name
//     ends so (the last label of a name is never a number), and every text the C library
//     reads as an address does;
//   - a host that looks numeric is an IPv4 address when it is four numbers 0 to 255 of
//     decimal digits, separated by dots, none with a leading zero ("0" itself is fine);
//     otherwise it is refused, with the reason;
//   - any other host is a computer name: 1 to 253 characters, labels of letters, digits
//     and hyphens, 1 to 63 each, no hyphen at either end. It goes to the resolver.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

struct SimulatorHost {
    enum class Form { ipv4_address, name, refused };
    Form form = Form::refused;
    std::array<std::uint8_t, 4> address{};  // the IPv4 address, when it is one
    std::string problem;                    // why it is refused, a phrase without capital
};

// The form of host (taken as it is: trimmed by the caller); "" is refused.
SimulatorHost classify_simulator_host(std::string_view host);

struct SimulatorAddressCheck {
    std::optional<std::string> problem;  // what is wrong, in a sentence; none when usable
    std::string host;                    // trimmed
    int port = 0;
};

SimulatorAddressCheck check_simulator_address(std::string_view host, std::string_view port);

}  // namespace torvane
