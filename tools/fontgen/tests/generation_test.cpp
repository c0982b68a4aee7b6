// SPDX-License-Identifier: MIT
// Regenerates the panel font from DejaVu Sans Mono and compares it with the committed file,
// so the payload can't drift from its generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "font_container.hpp"

#ifdef TORVANE_FONTGEN_HAVE_FREETYPE
#include "font_generation.hpp"
#endif

namespace torvane::fontgen {
namespace {

#ifdef TORVANE_FONTGEN_HAVE_FREETYPE

class Regeneration : public ::testing::Test {
protected:
    // Skips rather than fails on machines without the system font file.
    void SetUp() override {
        if (!std::filesystem::exists(DEFAULT_FONT_PATH))
            GTEST_SKIP() << "font file " << DEFAULT_FONT_PATH << " is missing (package fonts-dejavu-core); "
                         << "cannot regenerate the payload";
    }
};

TEST_F(Regeneration, CommittedPayloadIsExactlyWhatTheGeneratorWrites) {
    const std::string committed = read_text_file(TORVANE_FONT_PAYLOAD_FILE);
    const GeneratedFont generated = generate_font(DEFAULT_FONT_PATH);
    // Sizes are compared first, so a layout change stops the test before decoding.
    ASSERT_EQ(generated.payload.size(), committed.size());
    // Compare glyph by glyph first, so a difference names the record that moved.
    const DecodedFonts want = decode_payload_text(committed);
    const DecodedFonts got = decode_payload_text(generated.payload);
    for (std::size_t i = 0; i < GLYPH_RECORD_COUNT; ++i) {
        EXPECT_EQ(got.large[i].bitmap.pixels, want.large[i].bitmap.pixels) << "large record " << i;
        EXPECT_EQ(got.small[i].bitmap.pixels, want.small[i].bitmap.pixels) << "small record " << i;
    }
    // The final byte-for-byte comparison also catches differences outside glyph pixels, such as
    // the headers or the line breaks.
    EXPECT_TRUE(generated.payload == committed)
        << "the committed payload is stale, or this FreeType / DejaVu version renders differently; "
           "run: fontgen --out src/panel/embedded_font.b64 --sheet docs/font_sheet.png";
}

TEST_F(Regeneration, SameInputGivesTheSameBytes) {
    // Two runs in one process must agree, so generation depends on nothing but its input.
    EXPECT_EQ(generate_font(DEFAULT_FONT_PATH).payload, generate_font(DEFAULT_FONT_PATH).payload);
}

TEST_F(Regeneration, DrawsTheHexagonTheFontLacksAndTheBlockThatMustFillTheCell) {
    const GeneratedFont generated = generate_font(DEFAULT_FONT_PATH);
    auto drawn = [&](char32_t c) { return std::count(generated.drawn.begin(), generated.drawn.end(), c); };
    // drawn lists each code it drew once per font size; this is why main prints only its first
    // half.
    EXPECT_EQ(drawn(0x2B21), 2);  // once per font size
    EXPECT_EQ(drawn(0x2588), 2);
    // Letters are taken from the font, so they never appear in drawn.
    EXPECT_EQ(drawn(U'A'), 0);
}

TEST(RegenerationErrors, MissingFontFileIsReported) {
    // Any std::exception is accepted, whichever layer reports the missing file.
    EXPECT_THROW(generate_font("/nonexistent/NoSuchFont.ttf"), std::exception);
}

#else

// Without FreeType the test is reported as skipped, so the gap shows up in the results.
TEST(Regeneration, CommittedPayloadIsExactlyWhatTheGeneratorWrites) {
    GTEST_SKIP() << "FreeType (pkg-config freetype2) was not found when configuring; the payload "
                    "cannot be regenerated here";
}

#endif

}  // namespace
}  // namespace torvane::fontgen
