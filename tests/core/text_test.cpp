// SPDX-License-Identifier: MIT
// The core's text helpers and the one reading of a product id, as tables.
#include <gtest/gtest.h>

#include "core/device_identity.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"

namespace torvane {
namespace {

struct PidCase {
    const char* text;
    std::optional<std::uint16_t> expected;
};

TEST(ProductId, OneParserWithTheSettingsFileRules) {
    const PidCase cases[] = {
        {"BB37", 0xBB37},
        {"bb37", 0xBB37},
        {"bB3f", 0xBB3F},
        {"0xBB37", 0xBB37},
        {"0XbB37", 0xBB37},
        {"0x0", 0},
        {"0", 0},
        {"ff", 0xFF},
        {"FFFF", 0xFFFF},
        // Leading zeros: the value counts, not the number of digits.
        {"00BB3F", 0xBB3F},
        {"0x00bb3f", 0xBB3F},
        {"0000000000000000000000000000BB40", 0xBB40},
        // Blanks around are not part of the value.
        {"  BB39 ", 0xBB39},
        {"\t0xBB39\r", 0xBB39},
        // Too large.
        {"10000", std::nullopt},
        {"1BB37", std::nullopt},
        {"0x1BB37", std::nullopt},
        {"FFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt},
        // Empty.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0x", std::nullopt},
        {"0X  ", std::nullopt},
        // Inner blanks and other characters.
        {"BB 37", std::nullopt},
        {"0x BB37", std::nullopt},
        {"BB37 ; seat", std::nullopt},
        {"BBZ7", std::nullopt},
        {"0xx1", std::nullopt},
        {"BB37h", std::nullopt},
        // Signs.
        {"+BB37", std::nullopt},
        {"-BB37", std::nullopt},
        {"-0xBB37", std::nullopt},
        {"0x-BB37", std::nullopt},
        {"0x+1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_product_id(c.text), c.expected) << "'" << c.text << "'";
}

TEST(TextHex, LimitIsInclusiveAndOverflowIsRefused) {
    EXPECT_EQ(text::parse_hex("FF", 0xFF), 0xFFu);
    EXPECT_EQ(text::parse_hex("100", 0xFF), std::nullopt);
    EXPECT_EQ(text::parse_hex("5", 4), std::nullopt);  // a digit above a tiny limit
    EXPECT_EQ(text::parse_hex("FFFFFFFFFFFFFFFF"), UINT64_MAX);
    EXPECT_EQ(text::parse_hex("10000000000000000"), std::nullopt);
    for (char c : std::string("0123456789abcdefABCDEF")) EXPECT_GE(text::hex_digit_value(c), 0) << c;
    for (char c : std::string("gG/:@`x -")) EXPECT_EQ(text::hex_digit_value(c), -1) << c;
}

TEST(TextHex, FormattingPadsAndNeverCuts) {
    EXPECT_EQ(text::hex_upper(0xBB37, 4), "BB37");
    EXPECT_EQ(text::hex_upper(0xFF, 4), "00FF");
    EXPECT_EQ(text::hex_upper(0, 4), "0000");
    EXPECT_EQ(text::hex_upper(0x1BB37, 4), "1BB37");
    EXPECT_EQ(text::hex_upper(0xA, 2), "0A");
    EXPECT_EQ(text::hex_lower(0x4098), "4098");
    EXPECT_EQ(text::hex_lower(0xBB37), "bb37");
    EXPECT_EQ(text::hex_lower(0), "0");
    EXPECT_EQ(text::hex_upper(UINT64_MAX), "FFFFFFFFFFFFFFFF");
    // Signed values keep their sign, which takes one place of the width.
    EXPECT_EQ(text::hex_upper(std::int64_t{-1}, 4), "-001");
    EXPECT_EQ(text::hex_upper(std::int64_t{-0x1234}, 4), "-1234");
    EXPECT_EQ(text::hex_upper(INT64_MIN), "-8000000000000000");
    EXPECT_EQ(text::hex_lower(-0xAB, 4), "-0ab");
    EXPECT_EQ(text::hex_upper(std::uint8_t{0xA}, 2), "0A");
}

TEST(WholeNumber, Forms) {
    EXPECT_EQ(text::parse_whole_number("42"), 42);
    EXPECT_EQ(text::parse_whole_number(" -7 "), -7);
    EXPECT_EQ(text::parse_whole_number("+3"), 3);
    EXPECT_EQ(text::parse_whole_number(""), std::nullopt);
    EXPECT_EQ(text::parse_whole_number("-"), std::nullopt);
    EXPECT_EQ(text::parse_whole_number("1 2"), std::nullopt);
    EXPECT_EQ(text::parse_whole_number("0x10"), std::nullopt);
    EXPECT_EQ(text::parse_whole_number("3.0"), std::nullopt);
    EXPECT_EQ(text::parse_whole_number("+-3"), std::nullopt);
    EXPECT_EQ(text::parse_whole_number("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(text::parse_whole_number("123456789012345678901234567890"), INT64_MAX);
    EXPECT_EQ(text::parse_whole_number("-123456789012345678901234567890"), INT64_MIN);
}

// The settings and the simulator's lines read numbers with one parser. Beyond 64 bits they
// part ways: the settings clamp the bound (BRIGHTNESS=99999999999999999999 is the top
// step), the simulator refuses the line. The most negative value itself is in range
// (it once came back one too high).
TEST(WholeNumber, BoundsAreExactAndNumbersBeyondThemAreMarked) {
    struct Case {
        const char* text;
        std::int64_t value;
        bool in_range;
    };
    const Case cases[] = {
        {"9223372036854775807", INT64_MAX, true},
        {"9223372036854775808", INT64_MAX, false},
        {"-9223372036854775808", INT64_MIN, true},
        {"-9223372036854775809", INT64_MIN, false},
        {"-00000000000000000000000000001", -1, true},
        {"99999999999999999999", INT64_MAX, false},
        {"-99999999999999999999", INT64_MIN, false},
    };
    for (const Case& c : cases) {
        const auto number = text::read_whole_number(c.text);
        ASSERT_TRUE(number) << c.text;
        EXPECT_EQ(number->value, c.value) << c.text;
        EXPECT_EQ(number->in_range, c.in_range) << c.text;
    }
    EXPECT_FALSE(text::read_whole_number("99999999999999999999x")) << "a long run of digits is still checked to its end";
}

TEST(TextCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(text::to_upper("cdu-l \xC3\xA9 1"), "CDU-L \xC3\xA9 1");
    EXPECT_EQ(text::to_lower("ACTIVE_CDU \xC3\x89"), "active_cdu \xC3\x89");
    EXPECT_TRUE(text::iequals("Active_Cdu", "ACTIVE_cdu"));
    EXPECT_FALSE(text::iequals("PID", "PIDX"));
    EXPECT_FALSE(text::iequals("\xC3\xA9", "\xC3\x89"));  // é and É are different bytes
}

TEST(TextTrim, BlanksAroundOnly) {
    EXPECT_EQ(text::trim(" \t\r\n\f\vBB 37 \t"), "BB 37");
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::trim(""), "");
    EXPECT_EQ(text::trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // a no-break space is not a blank
}

TEST(TextShorten, CutsOnCharacterBoundaries) {
    EXPECT_EQ(text::shorten("short", 80), "short");
    EXPECT_EQ(text::shorten(std::string(80, 'a'), 80), std::string(80, 'a'));
    EXPECT_EQ(text::shorten(std::string(81, 'a'), 80), std::string(80, 'a') + "...");
    // "é" is two bytes: five of them count as five characters and are never split.
    std::string accents;
    for (int i = 0; i < 5; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(text::shorten(accents, 5), accents);
    EXPECT_EQ(text::shorten(accents, 3), "\xC3\xA9\xC3\xA9\xC3\xA9...");
    EXPECT_EQ(text::shorten(std::string(4000, '\xFF'), 80), std::string(80, '\xFF') + "...");
    // Stray continuation bytes are characters of their own, so they are cut too.
    EXPECT_EQ(text::shorten(std::string(4000, '\x80'), 80), std::string(80, '\x80') + "...");
}

// The display (utf8_next) and the simulator link (Utf8Decoder) read UTF-8 by one rule:
// a sequence one of them takes as a character the other does too, and each refuses
// overlong forms, surrogates and values above U+10FFFF.
TEST(Utf8, DisplayAndLinkAgreeOnWhatIsWellFormed) {
    struct Case {
        std::string bytes;
        char32_t code_point;  // REPLACEMENT_CHARACTER: refused
    };
    const Case cases[] = {
        {"A", U'A'},
        {"\xC3\xA9", U'\u00E9'},
        {"\xE2\x96\x88", U'\u2588'},
        {"\xF0\x9F\x98\x80", U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
        {"\xC0\x80", REPLACEMENT_CHARACTER},          // overlong NUL
        {"\xC1\xBF", REPLACEMENT_CHARACTER},          // overlong
        {"\xE0\x9F\xBF", REPLACEMENT_CHARACTER},     // overlong
        {"\xED\xA0\x80", REPLACEMENT_CHARACTER},     // a surrogate
        {"\xF0\x8F\xBF\xBF", REPLACEMENT_CHARACTER},  // overlong
        {"\xF4\x90\x80\x80", REPLACEMENT_CHARACTER},  // above U+10FFFF
        {"\xF5\x80\x80\x80", REPLACEMENT_CHARACTER},
        {"\x80", REPLACEMENT_CHARACTER},
        {"\xC3(", REPLACEMENT_CHARACTER},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        const char32_t cp = utf8_next(c.bytes, pos);
        EXPECT_EQ(cp, c.code_point) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(pos, cp == REPLACEMENT_CHARACTER ? 1u : c.bytes.size()) << ::testing::PrintToString(c.bytes);
        Utf8Decoder decoder;
        const std::string decoded = decoder.decode(c.bytes);
        EXPECT_EQ(decoder.pending_size(), 0u);
        if (cp == REPLACEMENT_CHARACTER)
            EXPECT_TRUE(decoded.starts_with(REPLACEMENT_CHARACTER_UTF8)) << ::testing::PrintToString(c.bytes);
        else
            EXPECT_EQ(decoded, c.bytes);
        std::uint8_t out[4];
        if (cp != REPLACEMENT_CHARACTER) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), utf8_encode(cp, out)), c.bytes);
        }
    }
    // A log cut counts what the decoder refuses byte by byte.
    EXPECT_EQ(text::shorten("\xC0\x80\xC0\x80", 2), "\xC0\x80...");
}

// Case folding never follows the C locale: only A-Z and a-z change.
TEST(TextCase, FoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(text::ascii_upper('q'), 'Q');
    EXPECT_EQ(text::ascii_lower(U'\u00C9'), U'\u00C9');
    EXPECT_EQ(text::ascii_lower(U'Q'), U'q');
    EXPECT_EQ(text::ascii_upper('\xE9'), '\xE9');
    EXPECT_TRUE(text::icontains("hid_open_path: Permission Denied", "permission denied"));
    EXPECT_FALSE(text::icontains("\xC9T\xC9", "\xE9t\xE9"));
    EXPECT_TRUE(text::icontains("abc", ""));
    EXPECT_FALSE(text::icontains("ab", "abc"));
}

}  // namespace
}  // namespace torvane
