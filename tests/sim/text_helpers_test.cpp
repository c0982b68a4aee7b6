// SPDX-License-Identifier: MIT
// The simulator link's byte- and text-level helpers: incremental UTF-8, line cutting with
// its bound, the protocol's integers, hexadecimal log fields and the brightness bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/line_buffer.hpp"
#include "sim/psx_sender.hpp"
#include "core/text.hpp"
#include "sim/psx_text.hpp"
#include "core/utf8.hpp"

namespace torvane {
namespace {

// Held as a std::string so that the cases below can join it to other text with +.
const std::string FFFD(REPLACEMENT_CHARACTER_UTF8);

TEST(Utf8Decoder, CharacterSplitAtEveryPointArrivesWhole) {
    // "é" (2 bytes), "€" (3 bytes), "𝄞" (4 bytes) split after each of their bytes.
    for (const std::string ch : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"}) {
        const std::string whole = "A" + ch + "B";
        // Cuts run from 1 to size-1, so both halves are never empty; for the 4-byte character the
        // whole is 6 bytes, giving cuts 1 to 5, of which 2, 3 and 4 fall inside the character.
        for (std::size_t cut = 1; cut < whole.size(); ++cut) {
            Utf8Decoder d;
            std::string out = d.decode(whole.substr(0, cut));
            out += d.decode(whole.substr(cut));
            EXPECT_EQ(out, whole) << "cut at " << cut;
            // Once the second half has completed the character, the decoder must hold no leftover
            // bytes.
            EXPECT_EQ(d.pending_size(), 0u);
        }
    }
}

TEST(Utf8Decoder, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The expected outputs fix how many replacements each bad sequence yields: the overlong pair,
    // the surrogate and the sequence above the range give one per byte, while the truncated prefix
    // E2 82 gives a single one and the byte after it is decoded afresh.
    const Case cases[] = {
        {"a\xFFz", "a" + FFFD + "z"},                     // never valid
        {"\x80", FFFD},                                    // lone continuation byte
        {"\xC0\xAF", FFFD + FFFD},                         // overlong lead
        {"\xC3(", FFFD + "("},                             // lead without its continuation
        {"\xE2\x82(", FFFD + "("},                         // maximal subpart is one replacement
        {"\xED\xA0\x80", FFFD + FFFD + FFFD},              // surrogate
        {"\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},   // above U+10FFFF
    };
    for (const auto& c : cases) {
        // A fresh decoder per case, so that no pending bytes carry from one case into the next.
        Utf8Decoder d;
        EXPECT_EQ(d.decode(c.in), c.out);
    }
}

TEST(Utf8Decoder, ResetDropsAnUnfinishedCharacter) {
    Utf8Decoder d;
    // The trailing two bytes are an unfinished three-byte sequence, held back rather than emitted;
    // after reset, "y" comes out alone, with no replacement character for the dropped bytes.
    EXPECT_EQ(d.decode("x\xE2\x82"), "x");
    d.reset();
    EXPECT_EQ(d.decode("y"), "y");
}

TEST(LineBuffer, CutsAtLfStripsTrailingCrsAndSkipsEmptyLines) {
    LineBuffer b;
    b.append("Qs62=AB");
    // No line is returned until an LF arrives.
    EXPECT_FALSE(b.next_line());
    // This piece holds CR LF, a bare LF and CR CR LF; trailing CRs are stripped and the empty
    // lines that leave are skipped, so only two lines come out and the 4 bytes of "rest" stay as
    // the partial line.
    b.append("C\r\n\n\r\r\nQi86=1\r\nrest");
    EXPECT_EQ(b.next_line(), "Qs62=ABC");
    EXPECT_EQ(b.next_line(), "Qi86=1");
    EXPECT_FALSE(b.next_line());
    EXPECT_EQ(b.partial_size(), 4u);
}

TEST(LineBuffer, OverlongLineIsDroppedToItsLfAndLaterLinesSurvive) {
    // Bound of 16: the first 10 bytes are under it, the next 10 make 20, so the second append
    // reports true and empties the partial line; the following text without LF is discarded with
    // no second report until the LF after "...end".
    LineBuffer b(16);
    EXPECT_FALSE(b.append("0123456789"));
    EXPECT_TRUE(b.append("0123456789"));  // 20 bytes without LF: over the bound
    EXPECT_EQ(b.partial_size(), 0u);
    EXPECT_FALSE(b.append("still the long line"));
    EXPECT_FALSE(b.next_line());
    b.append("...end\nQs62=OK\n");
    EXPECT_EQ(b.next_line(), "Qs62=OK");
    EXPECT_FALSE(b.next_line());
}

// A line is judged by its whole length, not by the pieces its text came in: a line over the
// bound whose line feed came in the same piece as its text was kept, the same line cut into
// pieces was dropped.
TEST(LineBuffer, LineOverTheBoundIsDroppedHoweverItsTextArrives) {
    // over is one byte past the bound and at_bound exactly on it, so the checks show that a line
    // of exactly the bound is kept.
    const std::string over(17, 'X');
    const std::string at_bound(16, 'Y');
    const std::string stream = "Qs62=A\r\n" + over + "\n" + at_bound + "\nQs63=B\n";
    // The same stream as one piece, byte by byte, and in pieces of 5, 16 and 17, the last two on
    // either side of the bound.
    for (const std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{17}}) {
        LineBuffer b(16);
        std::vector<std::string> lines;
        for (std::size_t pos = 0; pos < stream.size(); pos += piece) {
            b.append(stream.substr(pos, piece));
            // After every append the partial line stays within the bound, even when a single piece
            // is longer than it.
            EXPECT_LE(b.partial_size(), 16u);
            while (auto line = b.next_line()) lines.push_back(*line);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"Qs62=A", at_bound, "Qs63=B"})) << "pieces of " << piece;
    }
}

TEST(LineBuffer, AppendReportsAnOverlongLineThatArrivesWhole) {
    LineBuffer b(16);
    // Even with its LF in the same append, the 40-byte line is reported and dropped while the line
    // after it still comes out.
    EXPECT_TRUE(b.append(std::string(40, 'X') + "\nQs62=A\n"));
    EXPECT_EQ(b.next_line(), "Qs62=A");
    EXPECT_FALSE(b.next_line());
}

TEST(LineBuffer, DropPartialKeepsCompleteLines) {
    LineBuffer b;
    b.append("Qs62=A\nQs63=cut off");
    // Only "Qs63=cut off", the text after the last LF, is discarded; the complete Qs62 line stays
    // queued ahead of Qs64.
    b.drop_partial();
    b.append("Qs64=B\n");
    EXPECT_EQ(b.next_line(), "Qs62=A");
    EXPECT_EQ(b.next_line(), "Qs64=B");
    EXPECT_FALSE(b.next_line());
}

TEST(PsxText, ParsesProtocolIntegers) {
    // Surrounding spaces are trimmed and a leading sign accepted, across the whole int64 range.
    EXPECT_EQ(parse_psx_int("42"), 42);
    EXPECT_EQ(parse_psx_int("  -12 "), -12);
    EXPECT_EQ(parse_psx_int("+7"), 7);
    EXPECT_EQ(parse_psx_int("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parse_psx_int("-9223372036854775808"), INT64_MIN);
    // Non-decimal forms, inner spaces and values one past INT64_MAX or below INT64_MIN give no
    // value rather than wrapping.
    for (const char* bad : {"", " ", "-", "1.5", "0x10", "12a", "1 2", "9223372036854775808"})
        EXPECT_FALSE(parse_psx_int(bad)) << bad;
    EXPECT_FALSE(parse_psx_int("-9223372036854775809"));
    EXPECT_FALSE(parse_psx_int("99999999999999999999"));
    // The spaces around 9 after '=' are trimmed; a line without '=' gives no value.
    EXPECT_EQ(parse_line_value("Qi86= 9 "), 9);
    EXPECT_FALSE(parse_line_value("Qi86"));
}

TEST(PsxText, HexFieldsAndByteLiterals) {
    // Zeros pad up to the width but never cut: 0xABCDE needs five digits and comes out whole at
    // width 4.
    EXPECT_EQ(text::hex_upper(std::int64_t{1}, 4), "0001");
    EXPECT_EQ(text::hex_upper(std::int64_t{532480}, 8), "00082000");
    EXPECT_EQ(text::hex_upper(std::int64_t{0xABCDE}, 4), "ABCDE");
    // The minus sign counts toward the width: -1 at width 4 is "-001".
    EXPECT_EQ(text::hex_upper(std::int64_t{-1}, 4), "-001");
    // LF is written as \n, quote and backslash are escaped, and the control byte 0x01 as \x01.
    EXPECT_EQ(byte_literal("Qh401=42\n"), "b'Qh401=42\\n'");
    EXPECT_EQ(byte_literal("a'\\\x01"), "b'a\\'\\\\\\x01'");
    // Each non-ASCII byte is dropped, here both bytes of "é", keeping the "5" after them.
    EXPECT_EQ(ascii_only("Qh401=\xC3\xA9" "5"), "Qh401=5");
}

TEST(BrightnessBar, BlocksSpacesAndPlus) {
    const std::string block(BRIGHTNESS_BLOCK);
    auto repeat = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += block;
        return s;
    };
    // The bar is 24 cells: level n draws n+1 blocks, then spaces, then '+' in the last cell (level
    // 0: 1 + 22 + 1; level 5: 6 + 17 + 1); level 23 fills all 24 blocks with no '+', higher levels
    // stay there and negative levels count as 0.
    EXPECT_EQ(brightness_overlay_line(0), block + std::string(22, ' ') + "+");
    EXPECT_EQ(brightness_overlay_line(22), repeat(23) + "+");
    EXPECT_EQ(brightness_overlay_line(23), repeat(24));
    EXPECT_EQ(brightness_overlay_line(30), repeat(24));
    EXPECT_EQ(brightness_overlay_line(-3), brightness_overlay_line(0));
    EXPECT_EQ(brightness_overlay_line(5), repeat(6) + std::string(17, ' ') + "+");
}

}  // namespace
}  // namespace torvane
