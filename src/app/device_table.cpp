// SPDX-License-Identifier: MIT
#include "app/supervisor.hpp"

namespace torvane {

// This is a linear search that returns the first matching entry, or nullptr for an unlisted
// product id.
const DeviceChoice* device_choice_by_pid(std::uint32_t product_id) {
    for (const auto& choice : DEVICE_CHOICES)
        if (choice.product_id == product_id) return &choice;
    return nullptr;
}

}  // namespace torvane
