// SPDX-License-Identifier: MIT
// The reading rules of the settings file, and the problems a strict reader would refuse.
#include <gtest/gtest.h>

#include "core/settings.hpp"

namespace torvane {
namespace {

// Section names match exactly, key names ignore case, '=' and ':' both separate, and blanks around
// names and values are dropped.
TEST(IniReader, SectionsExactKeysAnyCaseBothSeparatorsBlanksIgnored) {
    const auto r = parse_ini(
        "[PSX]\n"
        "  Host =  10.0.0.2  \n"
        "PORT:10748\n"
        "[psx]\n"
        "host = other\n"
        "[FMC]\n"
        "\tATC_KEY\t=\tatc ; not a comment\n"
        "DID = 31BB = x\n"
        "url = http://a:b\n");
    // No problem is reported even though "host" appears twice, because the second one sits in
    // [psx], a different section from [PSX].
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.document.get("PSX", "host"), "10.0.0.2");
    EXPECT_EQ(r.document.get("PSX", "HOST"), "10.0.0.2");
    EXPECT_EQ(r.document.get("PSX", "port"), "10748");
    EXPECT_EQ(r.document.get("psx", "host"), "other");  // sections match exactly
    EXPECT_FALSE(r.document.get("Psx", "host"));
    // A ';' after a value stays part of the value; only whole lines can be comments.
    EXPECT_EQ(r.document.get("FMC", "atc_key"), "atc ; not a comment");  // no inline comments
    // Only the first separator splits a line. "DID = 31BB = x" gives "31BB = x", and the ':' in
    // the url after '=' stays in the value.
    EXPECT_EQ(r.document.get("FMC", "DID"), "31BB = x");                 // the first separator splits
    EXPECT_EQ(r.document.get("FMC", "url"), "http://a:b");
    EXPECT_FALSE(r.document.get("FMC", "missing"));
    // A section that never appears gives an empty optional rather than an error.
    EXPECT_FALSE(r.document.get("GUI", "FULL_X"));
}

TEST(IniReader, CommentsBlankLinesLineEndsAndByteOrderMark) {
    // The byte order mark before the first header is dropped. Lines may end in CRLF, a lone CR or
    // nothing, and a line whose first non-blank character is '#' or ';' is a comment.
    const auto r = parse_ini("\xEF\xBB\xBF[FMC]\r\n# PID = 1\r\n   ; DID = 2\r\n\r\n   \rPID = BB39\rDID = 32BB");
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.document.get("FMC", "PID"), "BB39");
    EXPECT_EQ(r.document.get("FMC", "DID"), "32BB");
}

// "DID =" stores an empty string, which is distinct from an absent key. A header with no keys
// under it still counts as a section.
TEST(IniReader, EmptyValueAndEmptySection) {
    const auto r = parse_ini("[FMC]\nDID =\n[GUI]\n");
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.document.get("FMC", "DID"), "");
    EXPECT_TRUE(r.document.has_section("GUI"));
    EXPECT_FALSE(r.document.has_section("PSX"));
}

// A reader case holds the input text, the exact problem messages in order, and probes of what was
// still read despite them.
struct ProblemCase {
    const char* name;
    const char* text;
    std::vector<std::string> problems;
    // section, key, expected value (nullopt: absent)
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> values;
};

// Names the case in test listings (the default would print the struct's bytes).
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class IniProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(IniProblems, EachProblemNamesItsLineAndTheRestIsRead) {
    const auto& c = GetParam();
    const auto r = parse_ini(c.text);
    EXPECT_EQ(r.problems, c.problems);
    for (const auto& [section, key, value] : c.values) EXPECT_EQ(r.document.get(section, key), value) << key;
}

// A header followed by extra text is no header, so the key after it falls before any section. A
// repeated section merges into the first, where the first value of a key wins. The name generator
// uses each case's name, so names must be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniProblems,
    ::testing::Values(
        ProblemCase{"DuplicateKeyKeepsFirst",
                    "[FMC]\nPID = BB39\n\npid = BB3A\nDID = 31BB\n",
                    {"line 4: duplicate key 'pid' in [FMC]; using the first value"},
                    {{"FMC", "PID", "BB39"}, {"FMC", "DID", "31BB"}}},
        ProblemCase{"KeyBeforeHeader",
                    "host = 1.2.3.4\n[PSX]\nport = 1\n",
                    {"line 1: key 'host' stands before any section header; ignored"},
                    {{"PSX", "host", std::nullopt}, {"PSX", "port", "1"}}},
        ProblemCase{"GarbageLine",
                    "[PSX]\nhost = h\nthis is not a setting\nport = 2\n",
                    {"line 3: 'this is not a setting' is not a section header, a key or a comment; ignored"},
                    {{"PSX", "host", "h"}, {"PSX", "port", "2"}}},
        ProblemCase{"HeaderWithTrailingText",
                    "[FMC] seat\nPID = BB39\n",
                    {"line 1: '[FMC] seat' is not a section header, a key or a comment; ignored",
                     "line 2: key 'PID' stands before any section header; ignored"},
                    {{"FMC", "PID", std::nullopt}}},
        ProblemCase{"KeyWithoutName",
                    "[FMC]\n= BB39\nDID = 31BB\n",
                    {"line 2: '= BB39' has no key name; ignored"},
                    {{"FMC", "DID", "31BB"}}},
        ProblemCase{"SectionTwiceMergesFirstValueWins",
                    "[FMC]\r\nPID = BB39\r\n[GUI]\r\n[FMC]\r\nPID = BB3A\r\nDID = 34BB\r\n",
                    {"line 4: section [FMC] appears again; its keys are read with the first one",
                     "line 5: duplicate key 'PID' in [FMC]; using the first value"},
                    {{"FMC", "PID", "BB39"}, {"FMC", "DID", "34BB"}}},
        ProblemCase{"SeveralProblemsOneEach",
                    "x = 1\n[PSX]\n!!!\nport = 1\nPort = 2\n",
                    {"line 1: key 'x' stands before any section header; ignored",
                     "line 3: '!!!' is not a section header, a key or a comment; ignored",
                     "line 5: duplicate key 'Port' in [PSX]; using the first value"},
                    {{"PSX", "port", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvane
