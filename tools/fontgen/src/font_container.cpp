// SPDX-License-Identifier: MIT
#include "font_container.hpp"

#include <algorithm>

#include "base64_text.hpp"

namespace torvane::fontgen {
namespace {

// Counts the bytes after the description's length field: six u32 values, two u16 values and one
// trailing zero byte, so 6 * 4 + 2 * 2 + 1 = 25.
constexpr std::uint32_t DESCRIPTION_PAYLOAD_BYTES = 25;
constexpr std::uint32_t DATA_PAYLOAD_PREFIX_BYTES = 12;  // font number, offset, chunk length

// Little-endian with the low byte first; only the low 16 bits of v are written.
void put_u16(CommandBody& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(CommandBody& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads a little-endian u32 at `at`, throwing ContainerError instead of reading past the end of b.
std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
    if (at + 4 > b.size()) throw ContainerError("font command too short");
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Offsets 2 to 12 of a display command (the destination id is not stored): 00 00, the
// code, 01, and seven zero bytes whose middle three take the time stamp when sent.
CommandBody command_head(std::uint8_t code) {
    // Eleven bytes in all, so every body's length field starts at index 11.
    // glyph_table_from_data_bodies reads its fields from those fixed positions.
    CommandBody out = {0x00, 0x00, code, 0x01};
    out.insert(out.end(), 7, 0x00);
    return out;
}

}  // namespace

// Writes each record as its code (u32 LE), then one 3-byte row per pixel row, in table order.
std::vector<std::uint8_t> encode_glyph_table(const GlyphTable& table) {
    std::vector<std::uint8_t> out;
    out.reserve(GLYPH_TABLE_BYTES);
    for (const Glyph& g : table) {
        put_u32(out, static_cast<std::uint32_t>(g.code));
        for (int row = 0; row < GLYPH_HEIGHT; ++row) {
            std::uint32_t bits = 0;  // 24 bits; column c is bit 23 - c, so bit 0 stays clear
            for (int col = 0; col < GLYPH_WIDTH; ++col)
                if (g.bitmap.pixels[row][col]) bits |= 1u << (23 - col);
            // High byte first, so the leftmost pixel lands in the MSB of the row's first byte:
            // column 0 alone gives 80 00 00.
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
        }
    }
    return out;
}

GlyphTable decode_glyph_table(std::span<const std::uint8_t> bytes) {
    // Only an exact-size table is accepted, so the unchecked row reads below stay inside bytes.
    if (bytes.size() != GLYPH_TABLE_BYTES) throw ContainerError("glyph table has the wrong size");
    GlyphTable table{};
    for (std::size_t r = 0; r < GLYPH_RECORD_COUNT; ++r) {
        const std::size_t base = r * GLYPH_RECORD_BYTES;
        table[r].code = static_cast<char32_t>(get_u32(bytes, base));
        for (int row = 0; row < GLYPH_HEIGHT; ++row) {
            const std::size_t at = base + 4 + static_cast<std::size_t>(row) * GLYPH_ROW_BYTES;
            const std::uint32_t bits = (static_cast<std::uint32_t>(bytes[at]) << 16) |
                                       (static_cast<std::uint32_t>(bytes[at + 1]) << 8) | bytes[at + 2];
            // Mirrors the encoder: column c reads bit 23 - c, and bit 0 of each row is never read.
            for (int col = 0; col < GLYPH_WIDTH; ++col) table[r].bitmap.pixels[row][col] = (bits >> (23 - col)) & 1u;
        }
    }
    return table;
}

// After the length come the font number, cell width and height (u16), record size and record
// count, a zero u32, the description payload plus glyph table size, and one closing zero byte.
CommandBody font_description_body(std::uint32_t font_number) {
    CommandBody out = command_head(0x06);
    put_u32(out, DESCRIPTION_PAYLOAD_BYTES);
    put_u32(out, font_number);
    put_u16(out, GLYPH_WIDTH);
    put_u16(out, GLYPH_HEIGHT);
    put_u32(out, GLYPH_RECORD_BYTES);
    put_u32(out, GLYPH_RECORD_COUNT);
    put_u32(out, 0);
    put_u32(out, DESCRIPTION_PAYLOAD_BYTES + GLYPH_TABLE_BYTES);
    out.push_back(0x00);
    return out;
}

// Cuts the table into chunks of FONT_CHUNK_BYTES, each in its own code 07 body. Each length field
// counts the 12-byte prefix plus the chunk. A table of 116 records of 100 bytes (11,600 bytes)
// gives 22 chunks of 512 and a last one of 336. An empty table gives no bodies.
std::vector<CommandBody> font_data_bodies(std::uint32_t font_number, std::span<const std::uint8_t> glyph_table) {
    std::vector<CommandBody> out;
    for (std::size_t offset = 0; offset < glyph_table.size(); offset += FONT_CHUNK_BYTES) {
        const std::size_t len = std::min(FONT_CHUNK_BYTES, glyph_table.size() - offset);
        CommandBody body = command_head(0x07);
        put_u32(body, static_cast<std::uint32_t>(DATA_PAYLOAD_PREFIX_BYTES + len));
        put_u32(body, font_number);
        put_u32(body, static_cast<std::uint32_t>(offset));
        put_u32(body, static_cast<std::uint32_t>(len));
        body.insert(body.end(), glyph_table.begin() + static_cast<std::ptrdiff_t>(offset),
                    glyph_table.begin() + static_cast<std::ptrdiff_t>(offset + len));
        out.push_back(std::move(body));
    }
    return out;
}

// The four sections are filled in the same large-head, large-data, small-head, small-data order
// that pack_container writes and unpack_container reads.
FontSections build_font_sections(const GlyphTable& large, const GlyphTable& small) {
    FontSections s;
    s.large_head.push_back(font_description_body(LARGE_FONT_NUMBER));
    s.large_data = font_data_bodies(LARGE_FONT_NUMBER, encode_glyph_table(large));
    s.small_head.push_back(font_description_body(SMALL_FONT_NUMBER));
    s.small_data = font_data_bodies(SMALL_FONT_NUMBER, encode_glyph_table(small));
    return s;
}

// Layout: the magic, then for each section a one-byte command count followed by each body as a u16
// LE length and its bytes. The 255 and 0xFFFF limits are the largest values those fields hold.
std::vector<std::uint8_t> pack_container(const FontSections& sections) {
    std::vector<std::uint8_t> out(CONTAINER_MAGIC.begin(), CONTAINER_MAGIC.end());
    for (const auto* section : {&sections.large_head, &sections.large_data, &sections.small_head, &sections.small_data}) {
        if (section->size() > 255) throw ContainerError("too many commands in one font section");
        out.push_back(static_cast<std::uint8_t>(section->size()));
        for (const CommandBody& body : *section) {
            if (body.size() > 0xFFFF) throw ContainerError("font command too long");
            put_u16(out, static_cast<std::uint32_t>(body.size()));
            out.insert(out.end(), body.begin(), body.end());
        }
    }
    return out;
}

FontSections unpack_container(std::span<const std::uint8_t> bytes) {
    // std::equal is reached only once the input is known to hold at least the magic's length.
    if (bytes.size() < CONTAINER_MAGIC.size() ||
        !std::equal(CONTAINER_MAGIC.begin(), CONTAINER_MAGIC.end(), bytes.begin()))
        throw ContainerError("invalid font payload header");
    FontSections s;
    std::size_t pos = CONTAINER_MAGIC.size();
    for (auto* section : {&s.large_head, &s.large_data, &s.small_head, &s.small_data}) {
        // Each section needs its count byte, even when the count is zero.
        if (pos >= bytes.size()) throw ContainerError("truncated font section count");
        const std::size_t count = bytes[pos++];
        for (std::size_t i = 0; i < count; ++i) {
            if (pos + 2 > bytes.size()) throw ContainerError("truncated font command");
            const std::size_t size = bytes[pos] | (static_cast<std::size_t>(bytes[pos + 1]) << 8);
            pos += 2;
            // Written as a subtraction so pos + size cannot wrap. The earlier check keeps pos at
            // or below bytes.size() here.
            if (bytes.size() - pos < size) throw ContainerError("truncated font command");
            section->emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
            pos += size;
        }
    }
    // Any byte left after the fourth section is an error, so a payload holds exactly the four
    // sections.
    if (pos != bytes.size()) throw ContainerError("unexpected trailing font data");
    return s;
}

std::vector<std::uint8_t> glyph_table_from_data_bodies(const std::vector<CommandBody>& data_bodies,
                                                       std::uint32_t expected_font_number) {
    // `filled` records which bytes some chunk has written. Chunks may come in any order and may
    // overlap, with the later copy winning.
    std::vector<std::uint8_t> table(GLYPH_TABLE_BYTES, 0);
    std::vector<bool> filled(GLYPH_TABLE_BYTES, false);
    for (const CommandBody& body : data_bodies) {
        // 27 is the 11-byte head plus four u32 fields. body[2] and body[3] are the code and the 01
        // that command_head writes.
        if (body.size() < 27 || body[2] != 0x07 || body[3] != 0x01) throw ContainerError("not a font data command");
        const std::uint32_t payload_len = get_u32(body, 11);
        const std::uint32_t font = get_u32(body, 15);
        const std::uint32_t offset = get_u32(body, 19);
        const std::uint32_t len = get_u32(body, 23);
        if (font != expected_font_number) throw ContainerError("font data command for another font");
        // Both the length field and the actual body size must match the chunk length, so the copy
        // takes exactly len bytes.
        if (payload_len != DATA_PAYLOAD_PREFIX_BYTES + len || body.size() != 27 + static_cast<std::size_t>(len))
            throw ContainerError("font data command length mismatch");
        // Widened to size_t before adding, so offset + len cannot wrap in 32 bits.
        if (static_cast<std::size_t>(offset) + len > GLYPH_TABLE_BYTES) throw ContainerError("font chunk outside the table");
        std::copy(body.begin() + 27, body.end(), table.begin() + offset);
        std::fill(filled.begin() + offset, filled.begin() + offset + len, true);
    }
    // Every byte must be covered, so chunks that leave a hole, or no data bodies at all, fail
    // here.
    if (std::find(filled.begin(), filled.end(), false) != filled.end()) throw ContainerError("glyph table has gaps");
    return table;
}

std::string payload_text(const GlyphTable& large, const GlyphTable& small) {
    // Tables become command bodies, then container bytes, then base64 wrapped at 76 characters.
    return base64_encode_lines(pack_container(build_font_sections(large, small)), PAYLOAD_LINE_LENGTH);
}

// Runs the reverse chain: base64, container, then each font's data commands reassembled and
// decoded. The description commands are returned in sections as they stand.
DecodedFonts decode_payload_text(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = base64_decode_strict(text);
    } catch (const std::invalid_argument& e) {
        // Base64 errors are rethrown as ContainerError, so callers catch one type for any
        // unreadable payload.
        throw ContainerError(e.what());
    }
    DecodedFonts out;
    out.sections = unpack_container(bytes);
    out.large = decode_glyph_table(glyph_table_from_data_bodies(out.sections.large_data, LARGE_FONT_NUMBER));
    out.small = decode_glyph_table(glyph_table_from_data_bodies(out.sections.small_data, SMALL_FONT_NUMBER));
    return out;
}

}  // namespace torvane::fontgen
