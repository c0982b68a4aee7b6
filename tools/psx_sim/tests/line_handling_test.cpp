// SPDX-License-Identifier: MIT
// Cutting the received byte stream into lines and reading what a line asks for.

#include "core/errors.hpp"
#include "psx_sim/line_parsing.hpp"
#include "psx_sim/line_splitter.hpp"
#include "psx_sim/script_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace torvane::psx_sim {
namespace {

using Lines = std::vector<std::string>;

TEST(LineSplitterTest, CutsAtLineFeedsAcrossReads) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        Lines expected;
        std::string pending;
    };
    // Each case feeds its chunks in order, then checks the lines produced and the unfinished text
    // still pending.
    const Case cases[] = {
        {"one line", {"Qh401=10\n"}, {"Qh401=10"}, ""},
        {"split in the name", {"Qh4", "01=10\n"}, {"Qh401=10"}, ""},
        {"split before the LF", {"Qh401=10", "\nQh401=11\n"}, {"Qh401=10", "Qh401=11"}, ""},
        {"CR LF", {"Qh401=10\r\n", "Qh401=11\r", "\n"}, {"Qh401=10", "Qh401=11"}, ""},
        {"empty and CR-only lines skipped", {"\n\r\n\r\r\nA=1\n\n"}, {"A=1"}, ""},
        {"partial tail kept", {"A=1\nB=", "2"}, {"A=1"}, "B=2"},
        {"several in one read", {"A=1\nB=2\nC=3\n"}, {"A=1", "B=2", "C=3"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSplitter splitter;
        Lines got;
        for (const auto& chunk : c.chunks) {
            auto r = splitter.feed(chunk);
            // No case comes near MAX_LINE_BYTES, so nothing may be discarded.
            EXPECT_EQ(r.discarded_bytes, 0u);
            got.insert(got.end(), r.lines.begin(), r.lines.end());
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(splitter.pending(), c.pending);
    }
}

TEST(LineSplitterTest, AnOverlongLineIsDiscardedAndTheNextLineStillArrives) {
    LineSplitter splitter;
    // Ten bytes over the limit with no LF: the whole chunk is discarded and nothing stays pending.
    const std::string junk(MAX_LINE_BYTES + 10, 'x');
    const auto first = splitter.feed(junk);
    EXPECT_TRUE(first.lines.empty());
    EXPECT_EQ(first.discarded_bytes, junk.size());
    EXPECT_EQ(splitter.pending(), "");
    // The bytes after the discarded ones, up to the next LF, come out as a line of their own.
    EXPECT_EQ(splitter.feed("tail\nQh401=1\n").lines, (Lines{"tail", "Qh401=1"}));
}

TEST(ParseClientLineTest, TellsKeysNamesAndEverythingElseApart) {
    using K = ParsedLine::Kind;
    struct Case {
        const char* line;
        K kind;
        std::size_t cdu;
        int code;
    };
    // Qh401 to Qh403 give CDU 0 to 2; -1 and "+5" are keys, -2 and a blank before the digits are
    // malformed, and 99 counts as a key although the CDU model refuses it.
    const Case cases[] = {
        {"Qh401=10", K::Key, 0, 10},   {"Qh402=-1", K::Key, 1, -1},    {"Qh403=68", K::Key, 2, 68},
        {"Qh403=+5", K::Key, 2, 5},    {"Qh401=99", K::Key, 0, 99},    {"Qh401=", K::Malformed, 0, 0},
        {"Qh401=1a", K::Malformed, 0, 0}, {"Qh401= 1", K::Malformed, 0, 0}, {"Qh401=-2", K::Malformed, 0, 0},
        {"Qh404=1", K::Other, 0, 0},   {"Qh40=1", K::Other, 0, 0},     {"Qs75=ABC", K::Other, 0, 0},
        {"bogus", K::Malformed, 0, 0}, {"=5", K::Malformed, 0, 0},     {"clientName=X", K::ClientName, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedLine p = parse_client_line(c.line);
        EXPECT_EQ(p.kind, c.kind);
        if (c.kind == K::Key) {
            EXPECT_EQ(p.cdu, c.cdu);
            EXPECT_EQ(p.code, c.code);
        }
        if (c.kind == K::Other || c.kind == K::Malformed) {
            // Other and Malformed lines both carry a reason.
            EXPECT_FALSE(p.problem.empty());
        }
    }
    // The value is everything after the first '=', so a later '=' stays in the name.
    EXPECT_EQ(parse_client_line("clientName=Torvane Bridge - PFP7 CPT=x").value, "Torvane Bridge - PFP7 CPT=x");
}

TEST(ScriptNumberTest, ReadsDecimalAndHexAndRefusesTheRest) {
    EXPECT_EQ(parse_script_number("8192"), 8192);
    EXPECT_EQ(parse_script_number("0x382000"), 0x382000);
    EXPECT_EQ(parse_script_number("-1"), -1);
    // " 1" shows parse_script_number does not trim, and "0x" has no hex digits to read.
    for (const char* bad : {"", "0x", "12a", "0xZZ", " 1", "1.5"})
        EXPECT_THROW(parse_script_number(bad), InvalidValueError) << bad;
}

// What std::from_chars made of a script's seconds, which the tool read with it before libc++
// needed another way: the same answer for each, the cases where strtod alone differs included.
TEST(DecimalTest, ReadsWhatFromCharsReadsAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // 1e-400 underflows to zero and is refused, while 4e-320 is a subnormal and is kept.
    const Case cases[] = {
        {"0.05", 0.05},
        {"1", 1.0},
        {"-1.5", -1.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1E-2", 0.01},
        {"00012", 12.0},
        {"4e-320", 4e-320},  // a subnormal is kept
        {"INF", HUGE_VAL},
        {"-infinity", -HUGE_VAL},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1.5s", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"- 1", std::nullopt},
        {"0x10", std::nullopt},
        {"-0X1p3", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e-400", std::nullopt},  // nothing left of it but zero
        {"1,5", std::nullopt},
    };
    // NaN never compares equal and -0 equals 0, so those two are checked apart with isnan and
    // signbit.
    for (const Case& c : cases) EXPECT_EQ(parse_decimal(c.text), c.expected) << '"' << c.text << '"';
    const auto nan = parse_decimal("nan");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    const auto minus_zero = parse_decimal("-0");
    ASSERT_TRUE(minus_zero.has_value());
    EXPECT_TRUE(*minus_zero == 0 && std::signbit(*minus_zero));
}

}  // namespace
}  // namespace torvane::psx_sim
