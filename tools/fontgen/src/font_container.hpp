// SPDX-License-Identifier: MIT
#pragma once
// The "PFPF1" font container: the panel's font description and data commands, stored
// without their destination id, for both fonts, and its base64 text form.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "glyph_set.hpp"

namespace torvane::fontgen {

inline constexpr std::string_view CONTAINER_MAGIC = "PFPF1";
inline constexpr std::uint32_t LARGE_FONT_NUMBER = 1;
inline constexpr std::uint32_t SMALL_FONT_NUMBER = 2;
inline constexpr std::size_t FONT_CHUNK_BYTES = 512;
inline constexpr std::size_t PAYLOAD_LINE_LENGTH = 76;

using CommandBody = std::vector<std::uint8_t>;

struct FontSections {
    std::vector<CommandBody> large_head;
    std::vector<CommandBody> large_data;
    std::vector<CommandBody> small_head;
    std::vector<CommandBody> small_data;
};

// Thrown for any container that cannot be read back.
struct ContainerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// 116 records of code point (u32 LE) and 32 rows of 3 bytes, leftmost pixel in the MSB.
std::vector<std::uint8_t> encode_glyph_table(const GlyphTable& table);
GlyphTable decode_glyph_table(std::span<const std::uint8_t> bytes);

// The description command body (code 06) and the data command bodies (code 07) of one font.
CommandBody font_description_body(std::uint32_t font_number);
std::vector<CommandBody> font_data_bodies(std::uint32_t font_number, std::span<const std::uint8_t> glyph_table);

FontSections build_font_sections(const GlyphTable& large, const GlyphTable& small);
std::vector<std::uint8_t> pack_container(const FontSections& sections);
FontSections unpack_container(std::span<const std::uint8_t> bytes);

// Puts the chunks of a font's data commands back together by their offsets; throws
// ContainerError on a chunk that doesn't fit the table or a table left with holes.
std::vector<std::uint8_t> glyph_table_from_data_bodies(const std::vector<CommandBody>& data_bodies,
                                                       std::uint32_t expected_font_number);

// The complete payload file: base64 in lines of 76 characters, each ending in "\n".
std::string payload_text(const GlyphTable& large, const GlyphTable& small);

// Reads a payload file back into both glyph tables.
struct DecodedFonts {
    FontSections sections;
    GlyphTable large;
    GlyphTable small;
};
DecodedFonts decode_payload_text(std::string_view text);

}  // namespace torvane::fontgen
