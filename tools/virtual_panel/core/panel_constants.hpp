// SPDX-License-Identifier: MIT
#pragma once
// Fixed facts of the WINCTRL panel that the virtual panel imitates: display geometry,
// report ids and sizes, glyph table layout, USB identity.

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvane::vpanel {

inline constexpr int COLUMNS = 24;
inline constexpr int ROWS = 14;
inline constexpr int CELL_COUNT = COLUMNS * ROWS;  // 336

inline constexpr std::uint8_t KEY_REPORT_ID = 0x01;
inline constexpr std::uint8_t LIGHT_REPORT_ID = 0x02;
inline constexpr std::uint8_t COMMAND_REPORT_ID = 0xF0;
inline constexpr std::uint8_t FRAME_REPORT_ID = 0xF2;
inline constexpr std::size_t DISPLAY_REPORT_SIZE = 64;
inline constexpr std::size_t LIGHT_REPORT_SIZE = 14;
inline constexpr std::size_t COMMAND_STREAM_BYTES = 56;  // per command report
inline constexpr std::size_t FRAME_STREAM_BYTES = 63;    // per frame report
inline constexpr std::size_t KEY_REPORT_SIZE = 64;

inline constexpr int GLYPH_WIDTH = 23;
inline constexpr int GLYPH_HEIGHT = 32;
inline constexpr int GLYPH_RECORD_SIZE = 100;
inline constexpr int GLYPH_RECORD_COUNT = 116;
inline constexpr int GLYPH_TABLE_SIZE = GLYPH_RECORD_SIZE * GLYPH_RECORD_COUNT;  // 11600
inline constexpr int LARGE_FONT = 1;
inline constexpr int SMALL_FONT = 2;

inline constexpr std::uint16_t WINCTRL_VENDOR_ID = 0x4098;
inline constexpr std::uint16_t DEFAULT_PRODUCT_ID = 0xBB37;  // PFP7 Captain

// Destination id the panel answers to: 0x31 + model (PFP3N, MCDU, PFP7, PFP4), then 0xBB.
// Ids outside the twelve known panels answer as a PFP7.
struct DestId {
    std::uint8_t first = 0x33;
    std::uint8_t second = 0xBB;
    bool operator==(const DestId&) const = default;
};
DestId dest_for_product(std::uint16_t product_id);
// "PFP7 CPT" and so on; "PID XXXX" for an unknown id.
std::string product_label(std::uint16_t product_id);
bool is_known_product(std::uint16_t product_id);

}  // namespace torvane::vpanel
