// SPDX-License-Identifier: MIT
// The line-preserving update of one key, on the text of a file.
#include <gtest/gtest.h>

#include "core/settings.hpp"

namespace torvane {
namespace {

// An update case holds the file text beforehand, the section, key and value to write, the line end
// to use, and the exact text expected afterwards.
struct UpdateCase {
    const char* name;
    // nullopt means no file exists, which is not the same as an empty file: EmptyExistingFile gets
    // a leading blank line, while the no-file cases get a trailing one.
    std::optional<std::string> before;
    const char* section;
    const char* key;
    const char* value;
    // Every line end in the output uses this value, including the lines kept from the input. A
    // CRLF file therefore comes back with LF when "\n" is passed.
    const char* line_end;
    std::string after;
};

// Names the case in test listings (the default would print the struct's bytes).
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class IniUpdate : public ::testing::TestWithParam<UpdateCase> {};

// The whole output is compared as text, so every kept byte, blank line and line end counts.
TEST_P(IniUpdate, RewritesOnlyWhatItMust) {
    const auto& c = GetParam();
    EXPECT_EQ(updated_ini_text(c.before, c.section, c.key, c.value, c.line_end), c.after);
}

// A replaced line is rewritten as "KEY = value" in the caller's spelling of the key and loses any
// inline comment. A line that had no line end keeps none. A new key goes after the last line of
// the section's last occurrence, after its trailing blank lines and before the next header. A
// missing section is appended after a blank line. Only a newly created file writes the key in
// lower case. Commented-out keys and longer keys are never matched, and a header in another case
// counts as another section.
INSTANTIATE_TEST_SUITE_P(
    Layouts, IniUpdate,
    ::testing::Values(
        UpdateCase{"NoFileCreatesSectionWithLowerCaseKey", std::nullopt, "FMC", "ACTIVE_CDU", "L", "\n",
                   "[FMC]\nactive_cdu = L\n\n"},
        UpdateCase{"NoFileWindowsLineEnds", std::nullopt, "FMC", "PID", "BB37", "\r\n",
                   "[FMC]\r\npid = BB37\r\n\r\n"},
        UpdateCase{"ReplacesLineAndLosesItsInlineComment",
                   "# settings\n[FMC]\nPID=BB39\nactive_cdu=R ; my seat\nDID = 31BB\n", "FMC", "ACTIVE_CDU", "L",
                   "\n", "# settings\n[FMC]\nPID=BB39\nACTIVE_CDU = L\nDID = 31BB\n"},
        UpdateCase{"InsertsAfterBlankLineBeforeNextHeader", "[FMC]\nPID = BB39\n\n[GUI]\nFULL_X = 5\n", "FMC",
                   "ACTIVE_CDU", "L", "\n", "[FMC]\nPID = BB39\n\nACTIVE_CDU = L\n[GUI]\nFULL_X = 5\n"},
        UpdateCase{"MissingSectionAppendedAfterBlankLine", "[PSX]\nport = 10747", "FMC", "ACTIVE_CDU", "L", "\n",
                   "[PSX]\nport = 10747\n\n[FMC]\nACTIVE_CDU = L\n"},
        UpdateCase{"MissingFinalLineEndInSection", "[FMC]\nPID = BB39", "FMC", "ACTIVE_CDU", "L", "\n",
                   "[FMC]\nPID = BB39\nACTIVE_CDU = L\n"},
        UpdateCase{"KeyWrittenWithColonIsReplaced", "[FMC]\nACTIVE_CDU: R\nPID = BB39\n", "FMC", "ACTIVE_CDU", "L",
                   "\n", "[FMC]\nACTIVE_CDU = L\nPID = BB39\n"},
        UpdateCase{"ReplacedLineWithoutLineEndKeepsNone", "[FMC]\nACTIVE_CDU = R", "FMC", "ACTIVE_CDU", "C", "\n",
                   "[FMC]\nACTIVE_CDU = C"},
        UpdateCase{"CrLfFileComesBackWithLf", "[FMC]\r\nPID = BB39\r\n; note\r\n\r\n[GUI]\r\nFULL_X = 1\r\n", "GUI",
                   "FULL_Y", "-20", "\n", "[FMC]\nPID = BB39\n; note\n\n[GUI]\nFULL_X = 1\nFULL_Y = -20\n"},
        UpdateCase{"LoneCrAccepted", "[FMC]\rPID = BB39\r", "FMC", "PID", "BB3A", "\n", "[FMC]\nPID = BB3A\n"},
        UpdateCase{"LfFileWrittenWithCrLf", "[FMC]\nPID = BB39\n", "FMC", "DID", "32BB", "\r\n",
                   "[FMC]\r\nPID = BB39\r\nDID = 32BB\r\n"},
        UpdateCase{"SectionTwiceNewKeyGoesToLastOccurrence", "[FMC]\nPID = BB39\n[GUI]\nMINI_X = 1\n[FMC]\n# end\n",
                   "FMC", "DID", "31BB", "\n", "[FMC]\nPID = BB39\n[GUI]\nMINI_X = 1\n[FMC]\n# end\nDID = 31BB\n"},
        UpdateCase{"SectionTwiceKeyInSecondOccurrenceReplaced", "[FMC]\nPID = BB39\n[GUI]\n[FMC]\nDID = 33BB\n",
                   "FMC", "DID", "31BB", "\n", "[FMC]\nPID = BB39\n[GUI]\n[FMC]\nDID = 31BB\n"},
        UpdateCase{"OnlyFirstOfDuplicateKeysChanged", "[FMC]\nPID = 1\nPID = 2\n", "FMC", "pid", "3", "\n",
                   "[FMC]\npid = 3\nPID = 2\n"},
        UpdateCase{"SameKeyInOtherSectionUntouched", "[PSX]\nACTIVE_CDU = X\n[FMC]\n", "FMC", "ACTIVE_CDU", "L",
                   "\n", "[PSX]\nACTIVE_CDU = X\n[FMC]\nACTIVE_CDU = L\n"},
        UpdateCase{"CommentedKeyAndLongerKeyNotMatched", "[FMC]\n# ACTIVE_CDU = R\nACTIVE_CDU_OLD = C\n", "FMC",
                   "ACTIVE_CDU", "L", "\n", "[FMC]\n# ACTIVE_CDU = R\nACTIVE_CDU_OLD = C\nACTIVE_CDU = L\n"},
        UpdateCase{"HeaderMatchedWithBlanksAround", "  [FMC]  \nPID = 1\n", "FMC", "PID", "2", "\n",
                   "  [FMC]  \nPID = 2\n"},
        // The reader matches section names exactly, so the save must too, or the value is lost.
        UpdateCase{"HeaderInOtherCaseIsAnotherSection", "[fmc]\nPID = 1\n", "FMC", "PID", "2", "\n",
                   "[fmc]\nPID = 1\n\n[FMC]\nPID = 2\n"},
        UpdateCase{"EmptyExistingFile", "", "FMC", "PID", "BB37", "\n", "\n[FMC]\nPID = BB37\n"},
        UpdateCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[FMC]\nPID = 1\n", "FMC", "PID", "2", "\n",
                   "\xEF\xBB\xBF[FMC]\nPID = 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvane
