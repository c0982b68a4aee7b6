// SPDX-License-Identifier: MIT
#include "core/panel_constants.hpp"

#include <array>
#include <cstdio>

namespace torvane::vpanel {

namespace {
// The known ids run from here to LAST_PRODUCT inclusive. For an offset from FIRST_PRODUCT, offset
// % 4 picks the model and offset / 4 picks the seat, so offset 11 is "PFP4 FO".
constexpr std::uint16_t FIRST_PRODUCT = 0xBB35;
constexpr std::uint16_t LAST_PRODUCT = 0xBB40;
constexpr std::array<const char*, 4> MODELS = {"PFP3N", "MCDU", "PFP7", "PFP4"};
constexpr std::array<const char*, 3> SEATS = {"CPT", "OBS", "FO"};
}  // namespace

bool is_known_product(std::uint16_t product_id) {
    return product_id >= FIRST_PRODUCT && product_id <= LAST_PRODUCT;
}

DestId dest_for_product(std::uint16_t product_id) {
    // Unknown ids get the default DestId, whose first byte 0x33 equals a known PFP7's.
    if (!is_known_product(product_id)) return DestId{};
    int model = (product_id - FIRST_PRODUCT) % 4;
    return DestId{static_cast<std::uint8_t>(0x31 + model), 0xBB};
}

std::string product_label(std::uint16_t product_id) {
    if (!is_known_product(product_id)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "PID %04X", product_id);
        return buf;
    }
    int offset = product_id - FIRST_PRODUCT;
    // Example: 0xBB3A gives offset 5, so MODELS[1] and SEATS[1] make "MCDU OBS".
    return std::string(MODELS[offset % 4]) + " " + SEATS[offset / 4];
}

}  // namespace torvane::vpanel
