// SPDX-License-Identifier: MIT
#pragma once
// The panel the bridge drives (a session's DeviceIdentity): written together by
// load_config, the supervisor and the device chooser; read from any thread (window title,
// client name, bridge run).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/shared_value.hpp"

namespace torvane {

using DestId = std::array<std::uint8_t, 2>;

// "PFP7 CPT" for 0xBB37; "PID 00FF" for an id outside the table.
std::string pfp_device_label(std::uint32_t product_id);

// A USB product id as the settings file writes it ([FMC] PID): hexadecimal with or
// without "0x", any letter case, blanks around ignored, leading zeros allowed, at most
// FFFF. nullopt for anything else (empty, a sign, inner blanks, too large). The one
// reading of PID for the start of a run, the supervisor and the settings panel.
std::optional<std::uint16_t> parse_product_id(std::string_view text);

// One session's panel. Each value is read and replaced whole from any thread; set() writes
// the three that belong together.
struct DeviceIdentity {
    // Sets all three: product id, destination bytes, and the short label of the product id.
    void set(std::uint16_t pid, DestId destination);

    SharedValue<std::uint16_t> product_id{0xBB37};
    SharedValue<DestId> dest{DestId{0x33, 0xBB}};  // the destination bytes of its messages
    SharedValue<std::string> label{std::string("PFP7 CPT")};  // the short label of product_id
    // The HID path of the panel this program has locked for the run;
    // empty: the first panel of the product id.
    SharedValue<std::string> path;
};

// "33BB" -> {0x33, 0xBB}. Throws InvalidValueError unless exactly four hexadecimal digits.
DestId parse_dest_id(std::string_view four_hex_digits);
// {0x33, 0xBB} -> "33BB".
std::string dest_id_text(DestId dest);

}  // namespace torvane
