// SPDX-License-Identifier: MIT
#include "wire/unix_socket.hpp"

namespace torvane::vpanel {

std::optional<std::uint16_t> loopback_port(const std::string& address) {
    // Only "tcp/" followed by one to five digits passes. The length cap keeps the sum far from
    // overflow, and the range test then rejects cases such as "tcp/70000" or "tcp/0".
    if (address.rfind("tcp/", 0) != 0 || address.size() == 4 || address.size() > 9) return std::nullopt;
    unsigned long port = 0;
    for (std::size_t i = 4; i < address.size(); ++i) {
        if (address[i] < '0' || address[i] > '9') return std::nullopt;
        port = port * 10 + static_cast<unsigned long>(address[i] - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace torvane::vpanel
