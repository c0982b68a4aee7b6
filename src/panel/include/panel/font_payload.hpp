// SPDX-License-Identifier: MIT
#pragma once
// The embedded font payload (container "PFPF1" in base64) and its loader, which turns it
// into complete display commands for one panel model.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_identity.hpp"
#include "panel/bytes.hpp"

namespace torvane {

// Generated at configure time from src/panel/embedded_font.b64.
extern const std::string_view EMBEDDED_PFP_FONT_PAYLOAD_B64;

// The payload's sections, in the order they appear and are sent.
inline constexpr std::array<std::string_view, 4> FONT_SECTIONS{"large_head", "large_data", "small_head",
                                                               "small_data"};

using FontCommands = std::map<std::string, std::vector<Bytes>>;

// Section name -> its display commands, each dest followed by a stored body.
// Throws FontError ("Embedded MCDU font could not be loaded: Kind: text") on any fault.
FontCommands load_font_commands(std::string_view payload_base64, DestId dest);
FontCommands load_embedded_font_commands(DestId dest);

}  // namespace torvane
