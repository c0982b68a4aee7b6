// SPDX-License-Identifier: MIT
// The emulated CDU without sockets: scratchpad editing, CLR hold, DEL, line selects, mode
// keys, route modifications and EXEC, with times handed in by the test.

#include "psx_sim/cdu_model.hpp"
#include "psx_sim/key_codes.hpp"

#include <gtest/gtest.h>

namespace torvane::psx_sim {
namespace {

using namespace std::chrono_literals;
using Clock = CduModel::Clock;

// Digits map to codes 0 to 9 and letters count up from LETTER_A; any other character records a
// failure and returns -2, which press refuses.
int code_of(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return key::LETTER_A + (c - 'A');
    if (c == ' ') return key::SP;
    if (c == '/') return key::SLASH;
    if (c == '.') return key::DOT;
    ADD_FAILURE() << "no key for " << c;
    return -2;
}

class CduModelTest : public ::testing::Test {
protected:
    // Moves the fake clock forward before each press, 100 ms by default, so a hold time is the gap
    // from the previous press; the assertion fails if the model refuses the code.
    void press(int code, std::chrono::milliseconds after = 100ms) {
        now += after;
        ASSERT_TRUE(cdu.press(code, now)) << "code " << code;
    }
    void type(std::string_view text) {
        for (char c : text) press(code_of(c));
    }
    std::string row_text(int row) const { return cdu.render().text(row); }

    // Each test starts on the menu page with the clock at its epoch.
    CduModel cdu{Page::Menu};
    Clock::time_point now{};
};

TEST_F(CduModelTest, TypingKeysFillTheScratchpadRowUpTo24Characters) {
    // Nine characters; the first PLUS_MINUS adds '-', the second turns it into '+'.
    type("N51/2.5 X");
    press(key::PLUS_MINUS);
    EXPECT_EQ(cdu.scratchpad(), "N51/2.5 X-");
    press(key::PLUS_MINUS);
    EXPECT_EQ(cdu.scratchpad(), "N51/2.5 X+");
    const CduScreen screen = cdu.render();
    // The text row is 24 characters of text followed by 24 size marks, all '+' on the scratchpad
    // row.
    EXPECT_EQ(screen.text_row(SCRATCHPAD_ROW),
              "N51/2.5 X+              " + std::string(24, '+'));
    // Ten characters are already there, so only 14 of the 26 letters fit, ending at N.
    type("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(cdu.scratchpad().size(), SCRATCHPAD_CAPACITY);
    EXPECT_EQ(cdu.scratchpad(), "N51/2.5 X+ABCDEFGHIJKLMN");
}

TEST_F(CduModelTest, ClrDeletesOneCharacterOnPressAndAllWhenHeld) {
    struct Case {
        const char* name;
        std::chrono::milliseconds held;
        const char* expected;
    };
    // The cases straddle the hold threshold: 899 ms after the CLR press keeps "KJF", while 900 ms
    // or more empties the scratchpad.
    for (const Case& c : {Case{"quick release", 50ms, "KJF"}, Case{"just under the hold", 899ms, "KJF"},
                          Case{"held the hold time", 900ms, ""}, Case{"held the bridge's 1 s", 1000ms, ""}}) {
        SCOPED_TRACE(c.name);
        CduModel fresh{Page::Menu};
        // A fresh model per case; the clock is not reset, which is harmless because only the gaps
        // between presses count.
        cdu = fresh;
        type("KJFK");
        press(key::CLR);
        EXPECT_EQ(cdu.scratchpad(), "KJF") << "the press itself deletes one character";
        press(key::RELEASE, c.held);
        EXPECT_EQ(cdu.scratchpad(), c.expected);
    }
}

// RELEASE is a no-op after typed letters and after other keys, even after 5 s.
TEST_F(CduModelTest, ReleaseWithoutClrChangesNothing) {
    type("AB");
    press(key::RELEASE, 5000ms);
    EXPECT_EQ(cdu.scratchpad(), "AB");
    press(key::ATC);
    press(key::RELEASE, 5000ms);
    EXPECT_EQ(cdu.scratchpad(), "AB");
}

TEST_F(CduModelTest, DelShowsDeleteOnlyOnAnEmptyScratchpadAndClrOrTypingRemovesIt) {
    type("A");
    // DEL is ignored while the scratchpad holds text; once CLR empties it, DEL shows DELETE, which
    // CLR or a typed letter replaces.
    press(key::DEL);
    EXPECT_EQ(cdu.scratchpad(), "A");
    press(key::CLR);
    press(key::DEL);
    EXPECT_EQ(cdu.scratchpad(), "DELETE");
    EXPECT_EQ(row_text(SCRATCHPAD_ROW), "DELETE                  ");
    press(key::CLR);
    EXPECT_EQ(cdu.scratchpad(), "");
    press(key::DEL);
    type("B");
    EXPECT_EQ(cdu.scratchpad(), "B");
}

TEST_F(CduModelTest, LineSelectsAndModeKeysChangePages) {
    struct Step {
        int code;
        const char* title;
    };
    // Each step presses a key and names the title it must lead to; LSKL1 + n is the left key n
    // rows below the first.
    const Step steps[] = {
        {key::LSKL1, "IDENT"},           {key::LSKL1 + 5, "INIT/REF INDEX"}, {key::LSKL1 + 1, "POS INIT"},
        {key::LSKR1 + 5, "RTE 1"},       {key::LEGS, "RTE 1 LEGS"},          {key::MENU, "MENU"},
        {key::INIT_REF, "IDENT"},        {key::LSKR1 + 5, "POS INIT"},       {key::PROG, "PROGRESS"},
        {key::LSKL1 + 5, "INIT/REF INDEX"}, {key::ATC, "ATC INDEX"},         {key::LSKL1 + 5, "MENU"},
        {key::LSKL1 + 4, "MENU"},  // an empty line does nothing
    };
    for (const Step& s : steps) {
        press(s.code);
        EXPECT_EQ(cdu.title(), s.title) << "after code " << s.code;
        // The title must also appear in the screen's top row, not only in title().
        EXPECT_NE(row_text(0).find(s.title), std::string::npos) << row_text(0);
    }
}

TEST_F(CduModelTest, RouteEntryLightsExecAndExecActivates) {
    press(key::ROUTE);
    EXPECT_EQ(row_text(2), "bbbb                bbbb");
    type("EGLL");
    press(key::LSKL1);
    EXPECT_EQ(cdu.scratchpad(), "");
    EXPECT_EQ(cdu.title(), "MOD RTE 1");
    // A route entry on an active route makes it a modification and lights the EXEC bit.
    EXPECT_EQ(cdu.light_word() & LIGHT_EXEC, LIGHT_EXEC);
    type("KJFK");
    press(key::LSKR1);
    EXPECT_EQ(row_text(2), "EGLL                KJFK");
    // 'c' marks cyan, as colour::CYAN does in the screen test below.
    EXPECT_EQ(cdu.render().colour_row(2).substr(0, 4), "cccc") << "modified data is cyan";
    press(key::EXEC);
    EXPECT_EQ(cdu.title(), "ACT RTE 1");
    EXPECT_EQ(cdu.light_word() & LIGHT_EXEC, 0);
    EXPECT_EQ(cdu.render().colour_row(2).substr(0, 4), "gggg");
    // A second EXEC with no modification pending leaves the light word at 0.
    press(key::EXEC);  // nothing waiting: no change
    EXPECT_EQ(cdu.light_word(), 0);
}

TEST_F(CduModelTest, ExecLeavesOtherLightBitsAlone) {
    // Other bits are preset so the test shows EXEC being set and cleared on its own.
    cdu.set_light_word(LIGHT_MSG | LIGHT_OFST);
    press(key::ROUTE);
    type("EGLL");
    press(key::LSKL1);
    EXPECT_EQ(cdu.light_word(), LIGHT_MSG | LIGHT_OFST | LIGHT_EXEC);
    press(key::EXEC);
    EXPECT_EQ(cdu.light_word(), LIGHT_MSG | LIGHT_OFST);
}

TEST_F(CduModelTest, EraseDropsTheModification) {
    press(key::ROUTE);
    type("EGLL");
    press(key::LSKL1);
    EXPECT_NE(row_text(12).find("<ERASE"), std::string::npos);
    // The sixth left key, which shows <ERASE on row 12 while a modification is pending.
    press(key::LSKL1 + 5);
    EXPECT_EQ(cdu.title(), "RTE 1");
    EXPECT_EQ(row_text(2).substr(0, 4), "bbbb");
    EXPECT_EQ(cdu.light_word(), 0);
}

TEST_F(CduModelTest, InvalidEntriesShowAMessageThatClrRemoves) {
    press(key::ROUTE);
    type("KJ1");
    press(key::LSKL1);
    // The refusal message replaces the scratchpad text, and the light word stays 0.
    EXPECT_EQ(cdu.scratchpad(), "INVALID ENTRY");
    EXPECT_EQ(cdu.light_word(), 0) << "a refused entry modifies nothing";
    press(key::CLR);
    EXPECT_EQ(cdu.scratchpad(), "KJ1") << "the typed text is back under the message";

    press(key::CLR);
    // Holding CLR for 1500 ms empties the scratchpad before the test moves to POS INIT.
    press(key::RELEASE, 1500ms);
    press(key::INIT_REF);
    press(key::LSKR1 + 5);  // POS INIT
    type("ABCD");
    press(key::LSKL1 + 1);
    EXPECT_EQ(cdu.scratchpad(), "NOT IN DATA BASE");
    press(key::CLR);
    press(key::RELEASE, 1000ms);
    type("EGLL");
    press(key::LSKL1 + 1);
    // A known ident fills row 4 with the ident and its position.
    EXPECT_EQ(row_text(4), "EGLL   N51o28.6W000o27.7");
}

TEST_F(CduModelTest, EmptyScratchpadCopiesAFieldAndDeleteEmptiesIt) {
    press(key::ROUTE);
    // The runway entry "27L" is shown with an RW prefix after EXEC.
    type("27L");
    press(key::LSKL1 + 1);
    press(key::EXEC);
    EXPECT_EQ(row_text(4).substr(0, 5), "RW27L");
    // With an empty scratchpad, a line select copies the field into it and modifies nothing.
    press(key::LSKL1 + 1);
    EXPECT_EQ(cdu.scratchpad(), "RW27L");
    EXPECT_EQ(cdu.light_word(), 0) << "copying is no change";
    press(key::CLR);
    press(key::RELEASE, 1000ms);
    press(key::DEL);
    // DELETE on a filled field empties it to dashes and starts a modification, lighting EXEC.
    press(key::LSKL1 + 1);
    EXPECT_EQ(row_text(4).substr(0, 5), "-----");
    EXPECT_EQ(cdu.scratchpad(), "");
    EXPECT_EQ(cdu.light_word(), LIGHT_EXEC);
    press(key::DEL);
    press(key::LSKR1 + 2);  // CO ROUTE is empty
    // Deleting an empty field is refused with a message instead of a modification.
    EXPECT_EQ(cdu.scratchpad(), "INVALID DELETE");
}

TEST_F(CduModelTest, LegsInsertReplaceAndDelete) {
    press(key::LEGS);
    EXPECT_EQ(row_text(2).substr(0, 5), "bbbbb");
    for (const char* wpt : {"DVR", "KONAN", "KOK"}) {
        type(wpt);
        // The fifth left key lies past the last leg, so each waypoint is appended; legs fall on
        // rows 2, 4, 6 and so on.
        press(key::LSKL1 + 4);  // past the end: appended
    }
    EXPECT_EQ(cdu.title(), "MOD RTE 1 LEGS");
    EXPECT_EQ(row_text(2).substr(0, 3), "DVR");
    EXPECT_EQ(row_text(4).substr(0, 5), "KONAN");
    EXPECT_EQ(row_text(6).substr(0, 3), "KOK");
    EXPECT_EQ(row_text(8).substr(0, 5), "-----");
    press(key::DEL);
    // Deleting the second leg moves KOK up to row 4.
    press(key::LSKL1 + 1);
    EXPECT_EQ(row_text(4).substr(0, 3), "KOK");
    press(key::EXEC);
    EXPECT_EQ(cdu.title(), "ACT RTE 1 LEGS");
    EXPECT_EQ(cdu.render().colour_row(2).substr(0, 3), "mmm") << "the active leg is magenta";
}

TEST_F(CduModelTest, CodesWithoutAKeyAreRefusedAndChangeNothing) {
    type("A");
    const std::string before = cdu.render().text_row(SCRATCHPAD_ROW);
    // -2 comes from code_of's failure value; codes 69, 70, 99 and 1000 have no key either, and
    // none of them changes the screen.
    for (int code : {-2, 69, 70, 99, 1000}) EXPECT_FALSE(cdu.press(code, now)) << code;
    EXPECT_EQ(cdu.render().text_row(SCRATCHPAD_ROW), before);
}

TEST(CduScreenTest, RowsCarrySizeMarksAndColourLetters) {
    CduScreen s;
    // An empty screen has blank text and default size marks: '+' on rows 0 and 13, '-' on row 1.
    EXPECT_EQ(s.text_row(0), std::string(24, ' ') + std::string(24, '+'));
    EXPECT_EQ(s.text_row(1), std::string(24, ' ') + std::string(24, '-'));
    EXPECT_EQ(s.text_row(13), std::string(24, ' ') + std::string(24, '+'));
    s.put(1, 1, "ORIGIN", Font::Small, colour::CYAN);
    s.put_right(1, "DEST", Font::Large, colour::MAGENTA);
    // DEST ends at column 23, filling columns 20 to 23; its Large font turns those four marks to
    // '+', while the Small ORIGIN keeps '-' and untouched cells keep colour 'w'.
    EXPECT_EQ(s.text_row(1), " ORIGIN             DEST" + std::string(20, '-') + "++++");
    EXPECT_EQ(s.colour_row(1), "wccccccwwwwwwwwwwwwwmmmm");
    s.put(2, 20, "TOOLONG");
    // Starting at column 20 leaves four columns, so "TOOLONG" keeps only "TOOL".
    EXPECT_EQ(s.text(2), "                    TOOL") << "text past column 23 is cut off";
    s.put_centered(0, "MENU");
    // Centring four letters in 24 columns leaves 10 blanks on each side.
    EXPECT_EQ(s.text(0), "          MENU          ");
}

}  // namespace
}  // namespace torvane::psx_sim
