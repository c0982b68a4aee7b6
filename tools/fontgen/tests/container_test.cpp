// SPDX-License-Identifier: MIT
// The pieces the payload is built from: glyph bit layout, base64, the container reader's
// error cases, the chunk reassembly and the PNG writer's framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base64_text.hpp"
#include "drawn_symbols.hpp"
#include "font_container.hpp"
#include "png_writer.hpp"

namespace torvane::fontgen {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every record gets the code its position has in RECORD_ORDER. Record 1 ("!") gets three pixels
// that sit at byte and row boundaries.
GlyphTable table_with_corners() {
    GlyphTable t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i].code = RECORD_ORDER[i];
    t[1].bitmap.set(0, 0);    // "!" top-left pixel
    t[1].bitmap.set(1, 22);   // last used column of row 1
    t[1].bitmap.set(31, 8);   // first bit of the second byte of the last row
    return t;
}

TEST(GlyphTableEncoding, PixelsLandOnTheirBitsAndTheTwentyFourthBitStaysClear) {
    const Bytes b = encode_glyph_table(table_with_corners());
    ASSERT_EQ(b.size(), GLYPH_TABLE_BYTES);
    // Record i starts at i × 100. It holds a 4-byte little-endian code, then 3 bytes per row.
    const std::size_t rec = 100;  // record 1
    EXPECT_EQ(Bytes(b.begin() + rec, b.begin() + rec + 4), Bytes({0x21, 0, 0, 0}));
    EXPECT_EQ(b[rec + 4], 0x80);                 // row 0, column 0: MSB of the first byte
    // Column 22 lies in byte 2 of its row, which covers columns 16–23. Six places below the MSB
    // gives 0x02, and the LSB (a 24th column) stays zero.
    EXPECT_EQ(b[rec + 4 + 3 + 2], 0x02);         // row 1, column 22: second-lowest bit of byte 3
    EXPECT_EQ(b[rec + 4 + 31 * 3 + 1], 0x80);    // row 31, column 8
    // 10900 = 109 × 100. Record 109 is 95 + 14, the last entry of CDU_SYMBOLS, and its code is
    // stored little-endian.
    EXPECT_EQ(Bytes(b.begin() + 10900, b.begin() + 10904), Bytes({0xA1, 0x25, 0, 0}));  // record 109: U+25A1
    EXPECT_EQ(decode_glyph_table(b)[1].bitmap.pixels, table_with_corners()[1].bitmap.pixels);
}

TEST(Base64Text, EncodesInLinesAndDecodesBack) {
    const Bytes data = {'M', 'a', 'n', 'y', ' ', 'h', 'a', 'n', 'd', 's'};
    // Ten bytes encode to 16 characters, including the "==" padding, split into lines of 8 with
    // each line ending in a newline.
    EXPECT_EQ(base64_encode_lines(data, 8), "TWFueSBo\nYW5kcw==\n");
    // The decoder skips CR, space and LF between characters.
    EXPECT_EQ(base64_decode_strict("TWFueSBo\r\n YW5kcw==\n"), data);
    EXPECT_EQ(base64_decode_strict("TWE="), Bytes({'M', 'a'}));
}

TEST(Base64Text, RejectsWhatAStrictDecoderMust) {
    // Each string breaks one rule: a character outside the alphabet, padding inside a group, a
    // stray fifth character, too much padding, data after padding, non-zero unused bits, or a
    // length that is not a multiple of four.
    for (const char* bad : {"TWF*", "TW=u", "TWFu=", "T===", "TWE=TWFu", "TWF=", "TQ"})
        EXPECT_THROW(base64_decode_strict(bad), std::invalid_argument) << bad;
}

class ContainerReader : public ::testing::Test {
protected:
    // small_head is left empty so the round trip also covers a section with zero commands.
    FontSections tiny() {
        FontSections s;
        s.large_head = {{1, 2, 3}};
        s.large_data = {{4}, {5, 6}};
        s.small_head = {};
        s.small_data = {{7}};
        return s;
    }
};

TEST_F(ContainerReader, RoundTripsSections) {
    const Bytes packed = pack_container(tiny());
    // The magic is followed, for each section, by a count byte and each command as a 2-byte
    // little-endian length plus its body. For example, large_data becomes 2, then 1 0 4, then 2 0
    // 5 6.
    EXPECT_EQ(packed, Bytes({'P', 'F', 'P', 'F', '1', 1, 3, 0, 1, 2, 3, 2, 1, 0, 4, 2, 0, 5, 6, 0, 1, 1, 0, 7}));
    const FontSections back = unpack_container(packed);
    EXPECT_EQ(back.large_head, tiny().large_head);
    EXPECT_EQ(back.large_data, tiny().large_data);
    EXPECT_TRUE(back.small_head.empty());
    EXPECT_EQ(back.small_data, tiny().small_data);
}

TEST_F(ContainerReader, NamesEachKindOfDamage) {
    const Bytes good = pack_container(tiny());
    struct Case {
        Bytes bytes;
        std::string error;
    };
    Bytes bad_magic = good;
    bad_magic[4] = '2';
    Bytes trailing = good;
    trailing.push_back(0);
    const Bytes cut_in_body(good.begin(), good.end() - 1);
    // 19 bytes are the 5 magic bytes, 6 for large_head and 8 for large_data, so the cut lands just
    // before small_head's count byte. cut_in_body drops only the final body byte 7.
    const Bytes cut_before_count(good.begin(), good.begin() + 19);
    for (const Case& c : {Case{bad_magic, "invalid font payload header"}, Case{trailing, "unexpected trailing font data"},
                          Case{cut_in_body, "truncated font command"},
                          Case{cut_before_count, "truncated font section count"}}) {
        try {
            unpack_container(c.bytes);
            // Reached only when unpack_container returns instead of throwing.
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const ContainerError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(ChunkReassembly, RebuildsTheTableAndRefusesForeignOrMissingChunks) {
    const Bytes table = encode_glyph_table(table_with_corners());
    // The 11,600-byte table splits into 512-byte chunks: 22 full ones plus one of 336, making 23
    // bodies.
    const auto bodies = font_data_bodies(2, table);
    ASSERT_EQ(bodies.size(), 23u);
    EXPECT_EQ(glyph_table_from_data_bodies(bodies, 2), table);
    // The bodies were built for font 2, so asking for font 1 must be refused. Removing body 5
    // below leaves a gap in the offsets.
    EXPECT_THROW(glyph_table_from_data_bodies(bodies, 1), ContainerError);
    auto missing = bodies;
    missing.erase(missing.begin() + 5);
    EXPECT_THROW(glyph_table_from_data_bodies(missing, 2), ContainerError);
    auto reordered = bodies;
    std::swap(reordered[0], reordered[22]);  // offsets, not order, place a chunk
    EXPECT_EQ(glyph_table_from_data_bodies(reordered, 2), table);
}

TEST(DrawnSymbols, StayInsideTheCellAndMatchTheCapitalHeight) {
    for (const CellMetrics* cell : {&LARGE_CELL, &SMALL_CELL}) {
        for (char32_t code : {U'\u2610', U'\u2B21', U'\u25A0', U'\u25A1', U'\u25B2', U'\u25BC', U'\u25C0', U'\u25B6'}) {
            const auto g = draw_symbol(code, *cell);
            ASSERT_TRUE(g.has_value());
            // The 99/-1 starting values are replaced by any inked pixel.
            int top = 99, bottom = -1, left = 99, right = -1;
            for (int r = 0; r < GLYPH_HEIGHT; ++r)
                for (int c = 0; c < GLYPH_WIDTH; ++c)
                    if (g->pixels[r][c]) {
                        top = std::min(top, r), bottom = std::max(bottom, r);
                        left = std::min(left, c), right = std::max(right, c);
                    }
            SCOPED_TRACE(static_cast<unsigned>(code));
            EXPECT_GE(top, cell->cap_top_row);
            EXPECT_LE(bottom, cell->baseline_row);
            EXPECT_GT(left, 0) << "touches the cell to the left";
            EXPECT_LT(right, GLYPH_WIDTH - 1) << "touches the cell to the right";
            // Centring means the free columns on the left and on the right differ by at most one.
            EXPECT_LE(std::abs(left - (GLYPH_WIDTH - 1 - right)), 1) << "not centred";
        }
        // The entry box is the capitals' full height, so a row of boxes lines up with text.
        const auto box = draw_symbol(U'\u2610', *cell);
        EXPECT_TRUE(box->at(cell->cap_top_row, GLYPH_WIDTH / 2));
        EXPECT_TRUE(box->at(cell->baseline_row, GLYPH_WIDTH / 2));
        // The middle row has no ink at the centre column, so the box is hollow rather than filled.
        EXPECT_FALSE(box->at((cell->cap_top_row + cell->baseline_row) / 2, GLYPH_WIDTH / 2));
    }
    // Codes that draw_symbol does not draw itself come back as nullopt.
    EXPECT_FALSE(draw_symbol(U'A', LARGE_CELL).has_value());
}

TEST(PngWriter, WritesSignatureHeaderAndEnd) {
    RgbImage img(3, 2, 0x000000);
    img.put(2, 1, 0xFF8000);
    const Bytes png = encode_png(img);
    // 8 signature bytes, a 25-byte IHDR chunk (length, type, 13 data, CRC) and a 12-byte IEND,
    // with the IDAT chunk between them making the total larger.
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    // The length 13, the type, width 3, height 2, the five format bytes, then the CRC over the
    // type and data.
    EXPECT_EQ(Bytes(png.begin() + 8, png.begin() + 33),
              Bytes({0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 3, 0, 0, 0, 2, 8, 2, 0, 0, 0, 0x12, 0x16, 0xF1, 0x4D}));
    // The end chunk and its well-known CRC.
    EXPECT_EQ(Bytes(png.end() - 12, png.end()), Bytes({0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

}  // namespace
}  // namespace torvane::fontgen
