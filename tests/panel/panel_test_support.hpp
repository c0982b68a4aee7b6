// SPDX-License-Identifier: MIT
#pragma once
// Helpers shared by the panel tests: reading reports back, decoding frame streams, and
// building font payloads of the real container layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory_panel.hpp"
#include "panel/bytes.hpp"

namespace torvane::testing {

inline Bytes hex(std::string_view text) {
    Bytes out;
    int nibble = -1;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

inline std::vector<Bytes> reports_of(const MemoryPanel& panel) {
    std::vector<Bytes> out;
    for (auto& w : panel.written()) out.push_back(w.bytes);
    return out;
}

// The stream bytes of a run of command reports (each report's count bytes from offset 4).
inline Bytes command_stream(const std::vector<Bytes>& reports) {
    Bytes out;
    for (const Bytes& r : reports) out.insert(out.end(), r.begin() + 4, r.begin() + 4 + r[3]);
    return out;
}

// The 63 payload bytes of each frame report, concatenated (padding included).
inline Bytes frame_stream(const std::vector<Bytes>& reports) {
    Bytes out;
    for (const Bytes& r : reports) out.insert(out.end(), r.begin() + 1, r.end());
    return out;
}

struct DecodedCell {
    int value = 0;  // format value with the frame markers
    std::string utf8;
};

// Decodes cells from stream[pos...]: two format bytes, then one UTF-8 character.
// Returns false when the stream ends inside a cell.
inline bool decode_cell(const Bytes& stream, std::size_t& pos, DecodedCell& cell) {
    if (pos + 3 > stream.size()) return false;
    const std::uint8_t lead = stream[pos + 2];
    const std::size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    if (pos + 2 + len > stream.size()) return false;
    cell.value = stream[pos] | (stream[pos + 1] << 8);
    cell.utf8.assign(stream.begin() + static_cast<std::ptrdiff_t>(pos + 2),
                     stream.begin() + static_cast<std::ptrdiff_t>(pos + 2 + len));
    pos += 2 + len;
    return true;
}

// --- Font payloads -----------------------------------------------------------------------

inline void put_u16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// A font description body (a command without its destination id): 40 bytes.
inline Bytes font_head_body(std::uint32_t font_number) {
    Bytes b{0x00, 0x00, 0x06, 0x01, 0, 0, 0, 0, 0, 0, 0};
    put_u32(b, 25);
    put_u32(b, font_number);
    put_u16(b, 23);
    put_u16(b, 32);
    put_u32(b, 100);
    put_u32(b, 116);
    put_u32(b, 0);
    put_u32(b, 11625);
    b.push_back(0);
    return b;
}

// A font data body: 27 + chunk bytes (539, or 363 for the last chunk of 336).
inline Bytes font_data_body(std::uint32_t font_number, std::uint32_t offset, std::uint32_t chunk_len,
                            std::uint8_t fill) {
    Bytes b{0x00, 0x00, 0x07, 0x01, 0, 0, 0, 0, 0, 0, 0};
    put_u32(b, 12 + chunk_len);
    put_u32(b, font_number);
    put_u32(b, offset);
    put_u32(b, chunk_len);
    b.insert(b.end(), chunk_len, fill);
    return b;
}

inline void put_section(Bytes& container, const std::vector<Bytes>& bodies) {
    container.push_back(static_cast<std::uint8_t>(bodies.size()));
    for (const Bytes& body : bodies) {
        put_u16(container, static_cast<std::uint32_t>(body.size()));
        container.insert(container.end(), body.begin(), body.end());
    }
}

inline std::vector<Bytes> font_data_bodies(std::uint32_t font_number) {
    std::vector<Bytes> out;
    for (std::uint32_t i = 0; i < 23; ++i)
        out.push_back(font_data_body(font_number, i * 512, i < 22 ? 512 : 336, static_cast<std::uint8_t>(i)));
    return out;
}

// A "PFPF1" container with the layout of the real payload (glyph bytes are filler).
inline Bytes font_container() {
    Bytes c{'P', 'F', 'P', 'F', '1'};
    put_section(c, {font_head_body(1)});
    put_section(c, font_data_bodies(1));
    put_section(c, {font_head_body(2)});
    put_section(c, font_data_bodies(2));
    return c;
}

// Base64 in lines of 76 characters, without padding when the length allows.
inline std::string base64_lines(const Bytes& data, std::size_t line = 76) {
    static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        for (int k = 3; k >= 0; --k) flat.push_back(A[(v >> (6 * k)) & 63]);
    }
    if (data.size() - i == 1) {
        const std::uint32_t v = data[i] << 16;
        flat += {A[(v >> 18) & 63], A[(v >> 12) & 63], '=', '='};
    } else if (data.size() - i == 2) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        flat += {A[(v >> 18) & 63], A[(v >> 12) & 63], A[(v >> 6) & 63], '='};
    }
    std::string out;
    for (std::size_t p = 0; p < flat.size(); p += line) out += flat.substr(p, line) + "\n";
    return out;
}

}  // namespace torvane::testing
