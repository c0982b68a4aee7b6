// SPDX-License-Identifier: MIT
#include "core/device_identity.hpp"

#include "core/device_table.hpp"
#include "core/errors.hpp"
#include "core/text.hpp"

namespace torvane {

std::string pfp_device_label(std::uint32_t product_id) {
    // A product id in the device table gets its short label; any other id, such as 0x1234, gives
    // "PID 1234".
    if (const DeviceChoice* row = device_choice_by_pid(product_id)) return std::string(row->short_label);
    return "PID " + text::hex_upper(product_id, 4);
}

std::optional<std::uint16_t> parse_product_id(std::string_view value) {
    // parse_hex is bounded at 0xFFFF, so the narrowing cast below cannot cut off a parsed value.
    const auto id = text::parse_hex(value, 0xFFFF);
    if (!id) return std::nullopt;
    return static_cast<std::uint16_t>(*id);
}

void DeviceIdentity::set(std::uint16_t pid, DestId destination) {
    // Each field is stored on its own: product id first, label last.
    product_id.store(pid);
    dest.store(destination);
    label.store(pfp_device_label(pid));
}

DestId parse_dest_id(std::string_view digits) {
    const auto refuse = [&] {
        return InvalidValueError("destination id must be four hexadecimal digits: '" + std::string(digits) + "'");
    };
    // Exactly four digits are required, with no prefix. For example "0A1F" gives {0*16+10,
    // 1*16+15} = {0x0A, 0x1F}.
    if (digits.size() != 4) throw refuse();
    int d[4];
    for (int i = 0; i < 4; ++i) {
        d[i] = text::hex_digit_value(digits[i]);
        if (d[i] < 0) throw refuse();
    }
    return DestId{static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3])};
}

std::string dest_id_text(DestId dest) { return text::hex_upper(dest[0], 2) + text::hex_upper(dest[1], 2); }

}  // namespace torvane
