// SPDX-License-Identifier: MIT
#pragma once
// The display command layout: the table of command headers, the report sizes and the
// command time stamp. Constant data and pure functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/device_identity.hpp"
#include "panel/bytes.hpp"
#include "core/platform/local_time.hpp"

namespace torvane {

inline constexpr std::size_t HID_REPORT_SIZE = 64;
inline constexpr std::uint8_t COMMAND_REPORT_ID = 0xF0;
inline constexpr std::uint8_t FRAME_REPORT_ID = 0xF2;
inline constexpr std::size_t COMMAND_REPORT_HEADER = 4;        // F0, 00, sequence number, count
inline constexpr std::size_t COMMAND_REPORT_STREAM_BYTES = 56;  // offsets 4..59; 60..63 stay zero
inline constexpr std::size_t FRAME_REPORT_STREAM_BYTES = 63;

// Offsets inside a display command.
inline constexpr std::size_t DISPLAY_CMD_DEST_SIZE = 2;
inline constexpr std::size_t DISPLAY_CMD_STAMP_OFFSET = 8;
inline constexpr std::size_t DISPLAY_CMD_PREFIX_SIZE = 17;  // everything before the payload

using Report = std::array<std::uint8_t, HID_REPORT_SIZE>;
using TimeStamp = std::array<std::uint8_t, 3>;

// Offsets 4..16 of a display command: code, 01, seven zero bytes and the payload length
// (u32 LE) as a fixed part of the row. The font data head "0701" stops after the zeros:
// its commands carry their own length.
struct DisplayCommandHeader {
    std::string_view key;
    std::array<std::uint8_t, 13> bytes;
    std::size_t size;
};

inline constexpr std::array<DisplayCommandHeader, 12> DISPLAY_CMD_HEADERS{{
    {"0301", {0x03, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0}, 13},
    {"0401", {0x04, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}, 13},
    {"0601", {0x06, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x19, 0, 0, 0}, 13},
    {"0701", {0x07, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9},
    {"1001", {0x10, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0}, 13},
    {"1201", {0x12, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0}, 13},
    {"1301", {0x13, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0}, 13},
    {"1801", {0x18, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0}, 13},
    {"1901", {0x19, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x0E, 0, 0, 0}, 13},
    {"1A01", {0x1A, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}, 13},
    {"1C01", {0x1C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0}, 13},
    {"1E01", {0x1E, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0}, 13},
}};

// The row under key, or nullptr.
const DisplayCommandHeader* find_display_cmd_header(std::string_view key);

// One display command: dest, 00 00, the DISPLAY_CMD_HEADERS row, payload. Throws
// InvalidValueError for an unknown header name.
Bytes display_command(const DestId& dest, std::string_view header_name, std::span<const std::uint8_t> payload = {});

// The 3-byte stamp of a local time: milliseconds / 4, seconds * 3 (low 8 bits), minutes.
TimeStamp time_bytes_from(const LocalTime& t);

}  // namespace torvane
