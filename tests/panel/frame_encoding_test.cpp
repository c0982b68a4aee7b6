// SPDX-License-Identifier: MIT
// Encoding a screen into the frame byte stream: cells, lines to cells, text placement.
#include <gtest/gtest.h>

#include "core/runtime_config.hpp"
#include "panel/display_sender.hpp"
#include "panel/frame_encoding.hpp"
#include "panel_test_support.hpp"

namespace torvane {
namespace {

using testing::hex;

// Gives 14 lines where only `row` holds text and every other line is empty, so each test can vary
// a single row against an otherwise blank screen.
std::vector<std::string> with_row(int row, std::string text) {
    std::vector<std::string> lines(14);
    lines[row] = std::move(text);
    return lines;
}

// Reads the flat, row-major Display: row 13, column 20 is element 13 * FMC_WIDTH + 20.
DisplayCell at(const Display& d, int row, int col) { return d[row * FMC_WIDTH + col]; }

// ---- Cells --------------------------------------------------------------------------------

struct CellCase {
    const char* what;
    // The cell's character, format letter, small flag and inverse flag, in that order.
    DisplayCell cell;
    // Position of the cell in the frame. Position 0 gets the first-cell marker (+1), position
    // FMC_CELLS - 1 the last-cell marker (+2), and any other position gets none.
    int index;
    // The expected bytes in hex: the format value as two little-endian bytes, then the character's
    // UTF-8. For example, "42 00" is 66 for an inner 'w' cell, and "43 00" is 67 for the same cell
    // at position 0.
    const char* bytes;
};

// Names the case in test listings (the default would print the struct's bytes).
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.what; }

class CellEncoding : public ::testing::TestWithParam<CellCase> {};

// Passing FMC_CELLS as the frame length makes index 335 the last cell, which is what the "last"
// cases depend on.
TEST_P(CellEncoding, EncodesFormatValueMarkersAndUtf8) {
    const CellCase& c = GetParam();
    EXPECT_EQ(cell_to_bytes(c.cell, c.index, FMC_CELLS), hex(c.bytes)) << c.what;
}

// Worked values: 'g' inside is 0x84 = 132, and first is 133. 'o' is 0x108 = 264. Small 'c' is
// 0x1CE = 462. 'k' small inverse last is 0x2D2 = 722, which is 720 plus the last marker. A code
// point that is not valid becomes '?' (0x3F).
INSTANTIATE_TEST_SUITE_P(
    TellingEncodings, CellEncoding,
    ::testing::Values(CellCase{"space first", {U' ', 'w', false, false}, 0, "43 00 20"},
                      CellCase{"space inside", {U' ', 'w', false, false}, 100, "42 00 20"},
                      CellCase{"space last", {U' ', 'w', false, false}, 335, "44 00 20"},
                      CellCase{"A g inside", {U'A', 'g', false, false}, 5, "84 00 41"},
                      CellCase{"A g first", {U'A', 'g', false, false}, 0, "85 00 41"},
                      CellCase{"A w inverse", {U'A', 'w', false, true}, 5, "5D 00 41"},
                      CellCase{"A c small", {U'A', 'c', true, false}, 5, "CE 01 41"},
                      CellCase{"A w small inverse", {U'A', 'w', true, true}, 5, "C8 01 41"},
                      CellCase{"A o", {U'A', 'o', false, false}, 5, "08 01 41"},
                      CellCase{"degree", {U'\u00B0', 'w', false, false}, 5, "42 00 C2 B0"},
                      CellCase{"full block", {U'\u2588', 'w', false, false}, 5, "42 00 E2 96 88"},
                      // Beyond the table of telling encodings: the largest value and its markers.
                      CellCase{"k small inverse last", {U'A', 'k', true, true}, 335, "D2 02 41"},
                      CellCase{"upper-case letter", {U'A', 'G', false, false}, 5, "84 00 41"},
                      CellCase{"unknown letter takes e", {U'A', 'z', false, false}, 5, "29 01 41"},
                      CellCase{"empty field is a space", {U'\0', 'w', false, false}, 5, "42 00 20"},
                      CellCase{"lone surrogate", {char32_t{0xD800}, 'w', false, false}, 5, "42 00 3F"},
                      CellCase{"beyond U+10FFFF", {char32_t{0x110000}, 'w', false, false}, 5, "42 00 3F"},
                      CellCase{"four-byte character", {U'\U0001F600', 'w', false, false}, 5,
                               "42 00 F0 9F 98 80"}));

// A blank screen is 336 spaces, and each takes 3 bytes (two format bytes and one UTF-8 byte), so
// the frame is 336 * 3 = 1008 bytes.
TEST(FrameEncoding, BlankDisplayIs1008BytesWithBothMarkers) {
    const Bytes bytes = display_to_bytes(make_blank_display());
    ASSERT_EQ(bytes.size(), 1008u);
    Bytes expected = hex("43 00 20");
    // 334 inner cells, because the first and last of the 336 carry markers.
    for (int i = 0; i < 334; ++i) expected.insert(expected.end(), {0x42, 0x00, 0x20});
    expected.insert(expected.end(), {0x44, 0x00, 0x20});
    EXPECT_EQ(bytes, expected);
}

// An empty line vector must give exactly the blank screen, markers included.
TEST(FrameEncoding, NoLinesGiveTheBlankDisplay) {
    EXPECT_EQ(display_to_bytes(lines_to_display_cells({}, nullptr, 'w')), display_to_bytes(make_blank_display()));
}

// ---- Lines to cells -----------------------------------------------------------------------

TEST(LinesToCells, A24CharacterRowTakesItsSizeFromTheRowNumber) {
    std::vector<std::string> lines(14, std::string(24, 'X'));
    const Display d = lines_to_display_cells(lines, nullptr, 'w');
    for (int row = 0; row < 14; ++row) {
        // By default only odd rows up to 11 are small. For example, row 1 is small, but row 13 is
        // large even though it is odd.
        const bool small_row = row % 2 == 1 && row <= 11;
        for (int col = 0; col < 24; ++col) {
            ASSERT_EQ(at(d, row, col).small, small_row) << "row " << row << " col " << col;
            ASSERT_EQ(at(d, row, col).ch, U'X');
        }
    }
}

TEST(LinesToCells, SizeCharactersPadWithTheirLastOne) {
    const std::string text(24, 'X');
    // After the 24 text characters, '+' marks a cell large and '-' marks it small, and the last
    // size character fills the rest. With "+-", column 0 is large and columns 1 to 23 are small.
    const Display d1 = lines_to_display_cells(with_row(2, text + "+-"), nullptr, 'w');
    EXPECT_FALSE(at(d1, 2, 0).small);
    for (int col = 1; col < 24; ++col) EXPECT_TRUE(at(d1, 2, col).small) << col;

    const Display d2 = lines_to_display_cells(with_row(1, text + "-+"), nullptr, 'w');
    EXPECT_TRUE(at(d2, 1, 0).small);
    for (int col = 1; col < 24; ++col) EXPECT_FALSE(at(d2, 1, col).small) << col;

    // Characters beyond the 48th are ignored.
    const Display d3 = lines_to_display_cells(with_row(0, text + std::string(24, '-') + "++++"), nullptr, 'w');
    for (int col = 0; col < 24; ++col) EXPECT_TRUE(at(d3, 0, col).small) << col;
}

TEST(LinesToCells, TrailingLineBreaksAreRemovedBeforeTheSizePart) {
    // 24 characters followed by CR LF: no size part, so row 1 is small by default.
    const Display d = lines_to_display_cells(with_row(0, std::string(24, 'X') + "\r\n"), nullptr, 'w');
    for (int col = 0; col < 24; ++col) EXPECT_FALSE(at(d, 0, col).small);
    // The newline is removed rather than shown, so column 2 stays blank.
    const Display d2 = lines_to_display_cells(with_row(0, "AB\n"), nullptr, 'w');
    EXPECT_EQ(at(d2, 0, 2).ch, U' ');
}

struct ColorCase {
    const char* what;
    // The colour line for row 4. The text row is filled with 'A' and the default colour is 'g'.
    std::string color_line;
    char expected_format;
    bool expected_inverse;
};

// Names the case in test listings (the default would print the struct's bytes).
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.what; }

class ColorLines : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorLines, EveryCellOfTheRowTakesTheColour) {
    const ColorCase& c = GetParam();
    std::vector<std::string> colors(14);
    colors[4] = c.color_line;
    const Display d = lines_to_display_cells(with_row(4, std::string(24, 'A')), &colors, 'g');
    for (int col = 0; col < 24; ++col) {
        EXPECT_EQ(at(d, 4, col).format, c.expected_format) << c.what << " col " << col;
        EXPECT_EQ(at(d, 4, col).inverse, c.expected_inverse) << c.what << " col " << col;
    }
}

// Per these cases, 'y' gives inverse white, 'b' gives 'o', upper-case letters are folded to lower
// case, and surrounding blanks are ignored. A blank-only line and 'x' both leave the default 'g'.
INSTANTIATE_TEST_SUITE_P(Letters, ColorLines,
                         ::testing::Values(ColorCase{"g", "g", 'g', false},
                                           ColorCase{"blanks only", "   \t ", 'g', false},
                                           ColorCase{"y", "y", 'w', true}, ColorCase{"Y", "Y", 'w', true},
                                           ColorCase{"x", "x", 'g', false}, ColorCase{"b", "b", 'o', false},
                                           ColorCase{"upper-case M", "M", 'm', false},
                                           ColorCase{"surrounded by blanks", "  r  ", 'r', false}));

// "yb" over "AAA": cell 0 is inverse white with the first marker (93 + 1 = 0x5E), and cell 1 is
// 'o' (264 = 0x108). Cell 2 repeats 'b' by padding and is not checked.
TEST(LinesToCells, ColourValuesOnTheWire) {
    std::vector<std::string> colors(14);
    colors[0] = "yb";
    const Display d = lines_to_display_cells(with_row(0, "AAA"), &colors, 'w');
    const Bytes bytes = display_to_bytes(d);
    // Cell 0 is inverse w (93) plus the first-cell marker; cell 1 is "o" (264).
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), hex("5E 00 41 08 01 41"));
}

TEST(LinesToCells, ColourLineIsPaddedWithItsLastLetterAndCutAt24) {
    std::vector<std::string> colors(14);
    colors[0] = "gr";
    // A 28-letter line whose last four letters fall past column 24 and must be dropped.
    colors[1] = std::string(24, 'c') + "mmmm";
    std::vector<std::string> lines(14, std::string(24, 'A'));
    const Display d = lines_to_display_cells(lines, &colors, 'w');
    EXPECT_EQ(at(d, 0, 0).format, 'g');
    for (int col = 1; col < 24; ++col) EXPECT_EQ(at(d, 0, col).format, 'r');
    for (int col = 0; col < 24; ++col) EXPECT_EQ(at(d, 1, col).format, 'c');
    // Missing colour lines take the default colour.
    EXPECT_EQ(at(d, 2, 0).format, 'w');
}

TEST(LinesToCells, UnderscoreAndSpaceAreLargeWhiteSpacesThatKeepTheInverseFlag) {
    std::vector<std::string> colors(14);
    // Columns 0 to 3 are in the 'y' (inverse) field and columns 4 to 6 in the 'c' field. Text "A_B
    // _ C" puts the space at column 3 and the underscore at column 4.
    colors[1] = "yyyyccc";
    const Display d = lines_to_display_cells(with_row(1, "A_B _ C"), &colors, 'w');
    EXPECT_EQ(at(d, 1, 1), (DisplayCell{U' ', 'w', false, true}));
    EXPECT_EQ(at(d, 1, 3), (DisplayCell{U' ', 'w', false, true}));
    // The underscore at column 4 lies in the 'c' field, so it is a white space without inverse,
    // large even though row 1 is small.
    EXPECT_EQ(at(d, 1, 4), (DisplayCell{U' ', 'w', false, false}));
    // Non-blank characters in the inverse field are white and inverse; row 1 is small.
    EXPECT_EQ(at(d, 1, 0), (DisplayCell{U'A', 'w', true, true}));
    EXPECT_EQ(at(d, 1, 6), (DisplayCell{U'C', 'c', true, false}));
}

TEST(LinesToCells, SimulatorSymbolsAreMapped) {
    // Per the expectations: 'o' becomes a degree sign, 'b' a ballot box, and 'l' and 'r' left and
    // right arrows. Upper-case 'O' stays as it is.
    const Display d = lines_to_display_cells(with_row(0, "oblrO"), nullptr, 'w');
    EXPECT_EQ(at(d, 0, 0).ch, U'\u00B0');
    EXPECT_EQ(at(d, 0, 1).ch, U'\u2610');
    EXPECT_EQ(at(d, 0, 2).ch, U'\u2190');
    EXPECT_EQ(at(d, 0, 3).ch, U'\u2192');
    EXPECT_EQ(at(d, 0, 4).ch, U'O');
    // The degree sign is two UTF-8 bytes, so an inner cell carrying it is 4 bytes long.
    EXPECT_EQ(cell_to_bytes(at(d, 0, 0), 7, FMC_CELLS), hex("42 00 C2 B0"));
}

TEST(LinesToCells, CharactersAreCodePointsAndInvalidUtf8BecomesReplacement) {
    // 24 arrows (3 bytes each) fill the text part; the next character starts the size part.
    std::string arrows;
    for (int i = 0; i < 24; ++i) arrows += "\u2191";
    // The text part is counted in code points, not bytes. 72 bytes are still 24 characters, so the
    // '-' is read as the size part and every column is small.
    const Display d = lines_to_display_cells(with_row(0, arrows + "-"), nullptr, 'w');
    for (int col = 0; col < 24; ++col) {
        EXPECT_EQ(at(d, 0, col).ch, U'\u2191');
        EXPECT_TRUE(at(d, 0, col).small);
    }
    // A stray continuation byte, a cut sequence and an encoded surrogate each become U+FFFD.
    const Display bad = lines_to_display_cells(with_row(2, "A\x80" "B\xE2\x96" "C\xED\xA0\x80"), nullptr, 'w');
    EXPECT_EQ(at(bad, 2, 0).ch, U'A');
    EXPECT_EQ(at(bad, 2, 1).ch, U'\uFFFD');
    EXPECT_EQ(at(bad, 2, 2).ch, U'B');
    EXPECT_EQ(at(bad, 2, 3).ch, U'\uFFFD');
    EXPECT_EQ(at(bad, 2, 4).ch, U'\uFFFD');
    EXPECT_EQ(at(bad, 2, 5).ch, U'C');
    // U+FFFD is sent as its three UTF-8 bytes; index 50 is an inner cell, so the format bytes are
    // unmarked.
    EXPECT_EQ(cell_to_bytes(at(bad, 2, 1), 50, FMC_CELLS), hex("42 00 EF BF BD"));
}

TEST(LinesToCells, OnlyTheFirst14LinesCount) {
    // 20 lines are passed in. Rows 14 to 19 must be dropped, so the frame keeps its 336 cells and
    // 1008 bytes.
    std::vector<std::string> lines(20, "ZZ");
    const Display d = lines_to_display_cells(lines, nullptr, 'w');
    EXPECT_EQ(at(d, 13, 0).ch, U'Z');
    EXPECT_EQ(display_to_bytes(d).size(), 1008u);
}

TEST(LinesToCells, DefaultColourComesFromTheRuntimeConfiguration) {
    SessionState session;
    Mutex hid_lock;
    auto panel = std::make_shared<testing::MemoryPanel>();
    DirectHidDisplaySender sender(session, panel, hid_lock);
    sender.set_sleep([](double) {});
    sender.start();
    const auto lines = with_row(0, "A");
    // Clears earlier writes, sends one frame and reassembles its byte stream from the reports, so
    // each call compares one frame only.
    const auto frame_sent = [&] {
        panel->clear_written();
        sender.send_lines(lines, nullptr);
        return testing::frame_stream(testing::reports_of(*panel));
    };
    EXPECT_EQ(frame_sent(), display_to_bytes(lines_to_display_cells(lines, nullptr, 'w')));
    // After this setting, the sender's default colour must switch from 'w' to 'g'.
    session.runtime_config.set_from_qi248(true, /*cdu_lcd=*/false);
    EXPECT_EQ(frame_sent(), display_to_bytes(lines_to_display_cells(lines, nullptr, 'g')));
    // Checks that 'w' and 'g' encode differently. Without it, both expectations above could pass
    // while the configuration had no effect.
    EXPECT_NE(display_to_bytes(lines_to_display_cells(lines, nullptr, 'g')),
              display_to_bytes(lines_to_display_cells(lines, nullptr, 'w')));
}

// ---- Text placement -----------------------------------------------------------------------

TEST(PutColoredText, CyclesColoursAndKeepsSpacesWhite) {
    Display d = make_blank_display();
    // The colour string cycles by character position, and the final true makes every cell small.
    put_colored_text(d, 2, 3, "AB CD", "cg", true);
    EXPECT_EQ(at(d, 2, 3), (DisplayCell{U'A', 'c', true, false}));
    EXPECT_EQ(at(d, 2, 4), (DisplayCell{U'B', 'g', true, false}));
    // A space is written white even though its position takes colour 'g' from the cycle.
    EXPECT_EQ(at(d, 2, 5), (DisplayCell{U' ', 'w', true, false}));
    EXPECT_EQ(at(d, 2, 6), (DisplayCell{U'C', 'g', true, false}));  // position 3: colours advance over spaces
    EXPECT_EQ(at(d, 2, 7), (DisplayCell{U'D', 'c', true, false}));
}

TEST(PutColoredText, RunsFromRow12IntoRow13AndIsCutAtTheEnd) {
    Display d = make_blank_display();
    // Columns 20 to 23 take "ABCD", and the rest continues from row 13, column 0.
    put_colored_text(d, 12, 20, "ABCDEFG", "w");
    EXPECT_EQ(at(d, 12, 23).ch, U'D');
    EXPECT_EQ(at(d, 13, 0).ch, U'E');
    EXPECT_EQ(at(d, 13, 2).ch, U'G');

    Display d2 = make_blank_display();
    // Starting at row 13, only four cells remain before the end of the display.
    put_colored_text(d2, 13, 20, "ABCDEFG", "w");
    EXPECT_EQ(at(d2, 13, 23).ch, U'D');
    Display untouched = make_blank_display();
    // Builds the expected screen cell by cell, so any stray write anywhere else makes the
    // comparison fail.
    untouched[13 * 24 + 20] = {U'A', 'w', false, false};
    untouched[13 * 24 + 21] = {U'B', 'w', false, false};
    untouched[13 * 24 + 22] = {U'C', 'w', false, false};
    untouched[13 * 24 + 23] = {U'D', 'w', false, false};
    EXPECT_EQ(d2, untouched);  // nothing written beyond the last cell, nothing wrapped to row 0
}

TEST(PutColoredText, OnlyTheFirst24CharactersAreWritten) {
    Display d = make_blank_display();
    // Thirty characters are passed from column 0. Only 24 are written, so row 1 stays blank.
    put_colored_text(d, 0, 0, std::string(30, 'Q'), "w");
    EXPECT_EQ(at(d, 0, 23).ch, U'Q');
    EXPECT_EQ(at(d, 1, 0).ch, U' ');
}

TEST(PutCenteredColoredText, CentresByCharactersNotBytes) {
    Display d = make_blank_display();
    // Centring uses the 4 characters, not the 8 bytes: (24 - 4) / 2 = 10, so columns 10 to 13 hold
    // the signs.
    put_centered_colored_text(d, 0, "\u00B0\u00B0\u00B0\u00B0", "w");  // 4 characters, 8 bytes
    EXPECT_EQ(at(d, 0, 9).ch, U' ');
    EXPECT_EQ(at(d, 0, 10).ch, U'\u00B0');
    EXPECT_EQ(at(d, 0, 13).ch, U'\u00B0');
    Display wide = make_blank_display();
    // Text wider than the row starts at column 0 instead of a negative column.
    put_centered_colored_text(wide, 1, std::string(30, 'W'), "w");
    EXPECT_EQ(at(wide, 1, 0).ch, U'W');
}

}  // namespace
}  // namespace torvane
