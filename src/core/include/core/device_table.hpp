// SPDX-License-Identifier: MIT
#pragma once
// The twelve supported panels: the one table behind automatic selection, the settings
// panel's list, the short label in the simulator's client name and the destination bytes.
// Constant; any thread.

#include <array>
#include <cstdint>
#include <string_view>

namespace torvane {

struct DeviceChoice {
    std::string_view label;  // "PFP7 Captain"
    std::uint16_t product_id;
    std::string_view dest_id;      // "33BB"
    std::string_view short_label;  // "PFP7 CPT"
};

// Order of automatic selection and of the settings panel's list.
inline constexpr std::array<DeviceChoice, 12> DEVICE_CHOICES{{
    {"PFP3N Captain", 0xBB35, "31BB", "PFP3N CPT"}, {"PFP3N Observer", 0xBB39, "31BB", "PFP3N OBS"}, {"PFP3N First Officer", 0xBB3D, "31BB", "PFP3N FO"},
    {"MCDU Captain", 0xBB36, "32BB", "MCDU CPT"},   {"MCDU Observer", 0xBB3A, "32BB", "MCDU OBS"},   {"MCDU First Officer", 0xBB3E, "32BB", "MCDU FO"},
    {"PFP7 Captain", 0xBB37, "33BB", "PFP7 CPT"},   {"PFP7 Observer", 0xBB3B, "33BB", "PFP7 OBS"},   {"PFP7 First Officer", 0xBB3F, "33BB", "PFP7 FO"},
    {"PFP4 Captain", 0xBB38, "34BB", "PFP4 CPT"},   {"PFP4 Observer", 0xBB3C, "34BB", "PFP4 OBS"},   {"PFP4 First Officer", 0xBB40, "34BB", "PFP4 FO"},
}};

// The row of a product id, or nullptr.
constexpr const DeviceChoice* device_choice_by_pid(std::uint32_t product_id) {
    for (const auto& choice : DEVICE_CHOICES)
        if (choice.product_id == product_id) return &choice;
    return nullptr;
}

}  // namespace torvane
