// SPDX-License-Identifier: MIT
#pragma once
// How the supervisor writes product ids in its messages and in the settings file.

#include <cstdint>
#include <string>

#include "app/supervisor/supervisor.hpp"
#include "core/text.hpp"

namespace torvane {

// Four upper-case hexadecimal digits: 0xBB37 -> "BB37".
inline std::string pid_hex(std::uint16_t product_id) { return text::hex_upper(product_id, 4); }

// "PFP7 Captain (PID=BB37 DID=33BB)"
inline std::string device_text(const DeviceChoice& choice) {
    return std::string(choice.label) + " (PID=" + pid_hex(choice.product_id) + " DID=" + std::string(choice.dest_id) + ")";
}

}  // namespace torvane
