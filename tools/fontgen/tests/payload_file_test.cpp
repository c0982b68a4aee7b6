// SPDX-License-Identifier: MIT
// Checks the committed panel font payload as the panel will receive it: the text form,
// the container, the command layouts and the glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "font_container.hpp"
#include "font_generation.hpp"

namespace torvane::fontgen {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit value at a byte offset. The caller keeps at + 3 inside the vector.
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

class PayloadFile : public ::testing::Test {
protected:
    // The file is read and decoded once for the whole suite, and the tests share it through the
    // static pointers; TearDownTestSuite deletes them.
    static void SetUpTestSuite() {
        text_ = new std::string(read_text_file(TORVANE_FONT_PAYLOAD_FILE));
        fonts_ = new DecodedFonts(decode_payload_text(*text_));
    }
    static void TearDownTestSuite() {
        delete fonts_;
        delete text_;
    }
    // Returns the first record with the code and reports a failure when none has it.
    static const Glyph& glyph(const GlyphTable& t, char32_t code) {
        auto it = std::find_if(t.begin(), t.end(), [code](const Glyph& g) { return g.code == code; });
        EXPECT_NE(it, t.end()) << "no record for U+" << std::hex << static_cast<unsigned>(code);
        return *it;
    }
    // An empty glyph keeps the 99/-1 starting values; any inked pixel replaces them.
    struct Ink {
        int top = 99, bottom = -1, left = 99, right = -1;
    };
    static Ink ink_of(const Glyph& g) {
        Ink k;
        for (int r = 0; r < GLYPH_HEIGHT; ++r)
            for (int c = 0; c < GLYPH_WIDTH; ++c)
                if (g.bitmap.pixels[r][c]) {
                    k.top = std::min(k.top, r);
                    k.bottom = std::max(k.bottom, r);
                    k.left = std::min(k.left, c);
                    k.right = std::max(k.right, c);
                }
        return k;
    }
    static std::string* text_;
    static DecodedFonts* fonts_;
};
std::string* PayloadFile::text_ = nullptr;
DecodedFonts* PayloadFile::fonts_ = nullptr;

TEST_F(PayloadFile, TextIs433LinesOf76CharactersAndAFinalOneOf4WithoutPadding) {
    const std::string& t = *text_;
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), '\n');
    // Together with the check above, the file ends in exactly one newline.
    EXPECT_NE(t.substr(t.size() - 2), "\n\n") << "the file must end with exactly one newline";
    // No '=' means the container length is a multiple of three.
    EXPECT_EQ(t.find('='), std::string::npos);
    EXPECT_EQ(t.find('\r'), std::string::npos);

    std::vector<std::string> lines;
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // 432 × 76 + 4 = 32,836 characters, which is 8,209 groups of four and so 24,627 bytes. 24,627
    // is divisible by three, so there is no padding.
    ASSERT_EQ(lines.size(), 433u);
    for (std::size_t i = 0; i < 432; ++i) EXPECT_EQ(lines[i].size(), 76u) << "line " << i + 1;
    EXPECT_EQ(lines.back().size(), 4u);
}

TEST_F(PayloadFile, DecodesStrictlyTo24627BytesOfContainer) {
    // Re-packing the decoded sections checks that decoding kept everything the size counts.
    const Bytes bytes = pack_container(fonts_->sections);  // the decoded sections, packed again
    // 5 magic bytes plus, per font, 43 for the head section (1 + 2 + 40) and 12,268 for the data
    // section (1 + 22 × 541 + 365). That gives 5 + 2 × 12,311.
    EXPECT_EQ(bytes.size(), 24627u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "PFPF1");
    const auto& s = fonts_->sections;
    ASSERT_EQ(s.large_head.size(), 1u);
    ASSERT_EQ(s.small_head.size(), 1u);
    ASSERT_EQ(s.large_data.size(), 23u);
    ASSERT_EQ(s.small_data.size(), 23u);
    EXPECT_EQ(s.large_head[0].size(), 40u);
    EXPECT_EQ(s.small_head[0].size(), 40u);
    for (const auto* data : {&s.large_data, &s.small_data}) {
        // Each body is 27 header bytes plus its chunk. 539 is 27 + 512, and 363 is 27 + 336, the
        // remainder of 11,600 − 22 × 512.
        for (std::size_t i = 0; i < 22; ++i) EXPECT_EQ((*data)[i].size(), 539u) << "chunk " << i;
        EXPECT_EQ(data->back().size(), 363u);
    }
}

TEST_F(PayloadFile, FontDescriptionsAreByteExact) {
    // 00 00, code 06 01, seven zero bytes (time stamp filled in when sent), length 25,
    // then font number, 23, 32, 100, 116, 0, 11625, 0.
    const Bytes large = {0x00, 0x00, 0x06, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x19, 0, 0, 0, 0x01, 0, 0, 0, 0x17, 0x00,
                         0x20, 0x00, 0x64, 0, 0, 0, 0x74, 0, 0, 0, 0, 0, 0, 0, 0x69, 0x2D, 0, 0, 0x00};
    Bytes small = large;
    // The two descriptions differ only in byte 15, the font number.
    small[15] = 0x02;
    EXPECT_EQ(fonts_->sections.large_head[0], large);
    EXPECT_EQ(fonts_->sections.small_head[0], small);
}

TEST_F(PayloadFile, DataCommandsCarryTheGlyphTableIn512ByteChunks) {
    struct Case {
        const std::vector<CommandBody>* data;
        std::uint32_t font;
    };
    for (const Case& c : {Case{&fonts_->sections.large_data, 1}, Case{&fonts_->sections.small_data, 2}}) {
        for (std::size_t i = 0; i < c.data->size(); ++i) {
            const Bytes& b = (*c.data)[i];
            // The last chunk carries the 336 bytes left after 22 full ones.
            const std::uint32_t chunk = i + 1 < c.data->size() ? 512 : 336;
            SCOPED_TRACE("font " + std::to_string(c.font) + " chunk " + std::to_string(i));
            EXPECT_EQ(Bytes(b.begin(), b.begin() + 11), Bytes({0, 0, 0x07, 0x01, 0, 0, 0, 0, 0, 0, 0}));
            // The length counts the 12 bytes of font, offset and size plus the chunk, so 524 for a
            // full chunk.
            EXPECT_EQ(u32_at(b, 11), 12 + chunk);
            EXPECT_EQ(u32_at(b, 15), c.font);
            // Chunk i starts at byte 512 × i of the glyph table; font 1 is the large font and font
            // 2 the small one.
            EXPECT_EQ(u32_at(b, 19), 512 * i);
            EXPECT_EQ(u32_at(b, 23), chunk);
        }
    }
}

TEST_F(PayloadFile, RecordsFollowTheFixedOrderInBothFonts) {
    // The order is written out here rather than taken from CDU_SYMBOLS, so the test pins the
    // firmware's indexing independently.
    const std::array<char32_t, 15> symbols = {0x00B0, 0x2610, 0x2190, 0x2191, 0x2192, 0x2193, 0x0394, 0x2B21,
                                              0x25C0, 0x25B6, 0x2588, 0x25B2, 0x25BC, 0x25A0, 0x25A1};
    for (const GlyphTable* t : {&fonts_->large, &fonts_->small}) {
        for (int i = 0; i < 95; ++i) EXPECT_EQ((*t)[i].code, static_cast<char32_t>(0x20 + i)) << "record " << i;
        for (int i = 0; i < 15; ++i) EXPECT_EQ((*t)[95 + i].code, symbols[i]) << "record " << 95 + i;
        // The six tail records must have code 0 and no ink.
        for (int i = 110; i < 116; ++i) {
            EXPECT_EQ((*t)[i].code, 0u) << "record " << i;
            EXPECT_TRUE((*t)[i].bitmap.empty()) << "record " << i;
        }
    }
}

TEST_F(PayloadFile, LastBitOfEveryRowIsClear) {
    for (const auto* data : {&fonts_->sections.large_data, &fonts_->sections.small_data}) {
        // Rebuilds the table from the data commands, asking for the font number that belongs to
        // the section.
        const Bytes table = glyph_table_from_data_bodies(*data, data == &fonts_->sections.large_data ? 1 : 2);
        for (std::size_t rec = 0; rec < GLYPH_RECORD_COUNT; ++rec)
            for (int row = 0; row < GLYPH_HEIGHT; ++row)
                EXPECT_EQ(table[rec * 100 + 4 + row * 3 + 2] & 1, 0) << "record " << rec << " row " << row;
    }
}

TEST_F(PayloadFile, OnlySpaceUnderscoreAndCodeZeroRecordsAreEmpty) {
    for (const GlyphTable* t : {&fonts_->large, &fonts_->small}) {
        for (std::size_t i = 0; i < DRAWN_RECORD_COUNT; ++i) {
            // Covers records 0–109; the code-0 tail is checked separately.
            const bool should_be_empty = (*t)[i].code == U' ' || (*t)[i].code == U'_';
            EXPECT_EQ((*t)[i].bitmap.empty(), should_be_empty) << "record " << i;
        }
    }
}

TEST_F(PayloadFile, CapitalsFillTheCellInLargeAndItsLowerPartInSmall) {
    struct Case {
        const GlyphTable* table;
        int cap_top;
        const char* name;
    };
    // Capitals start at row 3 in the large font and row 10 in the small one. Both end on ink row
    // 28.
    for (const Case& c : {Case{&fonts_->large, 3, "large"}, Case{&fonts_->small, 10, "small"}}) {
        SCOPED_TRACE(c.name);
        const Ink a = ink_of(glyph(*c.table, U'A'));
        EXPECT_EQ(a.top, c.cap_top);
        EXPECT_EQ(a.bottom, 28);
        for (char32_t cap : std::u32string_view(U"BEFHIKLMNTXZ")) {  // flat tops and bottoms
            const Ink k = ink_of(glyph(*c.table, cap));
            EXPECT_EQ(k.top, c.cap_top) << static_cast<char>(cap);
            EXPECT_EQ(k.bottom, 28) << static_cast<char>(cap) << " must stand on the shared baseline";
            // Centred: the free columns left and right differ by at most one.
            EXPECT_LE(std::abs(k.left - (GLYPH_WIDTH - 1 - k.right)), 1) << static_cast<char>(cap);
        }
        // Descenders are kept inside the cell rather than cut off.
        for (char32_t low : std::u32string_view(U"gjpqy")) EXPECT_EQ(ink_of(glyph(*c.table, low)).bottom, 31);
    }
}

TEST_F(PayloadFile, SmallGlyphsStayBelowTheLargeCapitalTop) {
    for (std::size_t i = 0; i < DRAWN_RECORD_COUNT; ++i) {
        // Empty glyphs are skipped because their Ink keeps the 99/-1 starting values.
        if (fonts_->small[i].code == 0x2588 || fonts_->small[i].bitmap.empty()) continue;  // the block fills the cell
        EXPECT_GE(ink_of(fonts_->small[i]).top, 8) << "record " << i;
    }
}

TEST_F(PayloadFile, FullBlockCoversTheWholeCell) {
    for (const GlyphTable* t : {&fonts_->large, &fonts_->small}) {
        const Ink k = ink_of(glyph(*t, 0x2588));
        // All four edges touch the cell's borders, and the loop below then demands every pixel.
        EXPECT_EQ(k.top, 0);
        EXPECT_EQ(k.bottom, 31);
        EXPECT_EQ(k.left, 0);
        EXPECT_EQ(k.right, 22);
        for (const auto& row : glyph(*t, 0x2588).bitmap.pixels)
            EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](bool p) { return p; }));
    }
}

}  // namespace
}  // namespace torvane::fontgen
