// SPDX-License-Identifier: MIT
// Why a connect failed, in plain words: the error numbers sorted by a system's table, and
// the one log line a failed connect gives.
#include <gtest/gtest.h>

#include <string>

#include "sim/connect_failure.hpp"
#include "sim/link_status.hpp"
#include "sim/waiting_screen.hpp"

namespace torvane::testing {
namespace {

// A made-up system whose resolver codes overlap its socket codes, as on some real ones.
constexpr ConnectErrorRow TABLE[] = {
    {ErrorSource::socket, 111, ConnectFailureKind::refused},
    {ErrorSource::socket, 113, ConnectFailureKind::no_route},
    {ErrorSource::socket, 101, ConnectFailureKind::no_route},
    {ErrorSource::socket, 110, ConnectFailureKind::timed_out},
    {ErrorSource::resolver, 111, ConnectFailureKind::name_not_found},
};

// One expected row: the error source and number in, the kind that connect_failure_kind must give
// out.
struct KindCase {
    ErrorSource source;
    int code;
    ConnectFailureKind kind;
};

// The lookup matches on source and number together: 111 from the socket is refused, but 111 from
// the resolver is name_not_found. A socket number asked for under the resolver (110), zero and a
// negative number all fall through to other.
TEST(ConnectFailure, ErrorNumbersSortIntoKindsBySource) {
    const KindCase cases[] = {
        {ErrorSource::socket, 111, ConnectFailureKind::refused},
        {ErrorSource::socket, 113, ConnectFailureKind::no_route},
        {ErrorSource::socket, 101, ConnectFailureKind::no_route},
        {ErrorSource::socket, 110, ConnectFailureKind::timed_out},
        {ErrorSource::resolver, 111, ConnectFailureKind::name_not_found},  // same number, other source
        {ErrorSource::resolver, 110, ConnectFailureKind::other},           // a socket number only
        {ErrorSource::socket, 0, ConnectFailureKind::other},
        {ErrorSource::socket, -2, ConnectFailureKind::other},
    };
    // The source is streamed as an int so that a failing row names which case it was.
    for (const KindCase& c : cases)
        EXPECT_EQ(connect_failure_kind(c.source, c.code, TABLE), c.kind)
            << "source " << static_cast<int>(c.source) << " code " << c.code;
}

// Checks the real table of the platform the tests run on, not the made-up TABLE above.
TEST(ConnectFailure, TheSystemTableNamesEveryKindAndNoNumberTwice) {
    // Each kind but other has at least one number, and no number means two kinds.
    bool seen[4] = {};
    const auto table = system_connect_error_table();
    for (const ConnectErrorRow& row : table) {
        ASSERT_NE(row.kind, ConnectFailureKind::other);
        // Indexes the four-slot array by the kind's int value, so the kinds other than other are
        // taken to be 0 to 3.
        seen[static_cast<int>(row.kind)] = true;
        // The two-argument call must give back this row's kind, so a number listed twice under one
        // source with two kinds fails for one of the rows.
        EXPECT_EQ(connect_failure_kind(row.source, row.code), row.kind) << "code " << row.code;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

// Every line has the same shape: address, plain words, retry delay. The delay is printed without a
// needless fraction (5, but 2.5). Only other adds the error's own description in brackets.
TEST(ConnectFailure, PlainWordsAndTheLogLine) {
    struct Case {
        ConnectFailureKind kind;
        double retry;
        const char* line;
    };
    const Case cases[] = {
        {ConnectFailureKind::refused, 5.0,
         "[PSX] cannot reach the simulator at 10.0.0.5:10747: connection refused; trying again every 5 s"},
        {ConnectFailureKind::no_route, 5.0,
         "[PSX] cannot reach the simulator at 10.0.0.5:10747: no route to that computer; trying again every 5 s"},
        {ConnectFailureKind::timed_out, 2.5,
         "[PSX] cannot reach the simulator at 10.0.0.5:10747: timed out; trying again every 2.5 s"},
        {ConnectFailureKind::name_not_found, 5.0,
         "[PSX] cannot reach the simulator at 10.0.0.5:10747: name not found; trying again every 5 s"},
        {ConnectFailureKind::other, 5.0,
         "[PSX] cannot reach the simulator at 10.0.0.5:10747: failed (IOError: boom); trying again every 5 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connect_failure_line(ConnectFailure{{"10.0.0.5", 10747}, c.kind, "IOError: boom", c.retry}), c.line);
}

// A ConnectError carries its kind and is described with the same "IOError: " prefix as a plain
// IoError, which itself always counts as other.
TEST(ConnectFailure, ConnectErrorKeepsItsKindAndIsAnIoError) {
    const ConnectError e("connect to x:1 failed: Connection refused (errno 111)", ConnectFailureKind::refused);
    EXPECT_EQ(connect_failure_of(e), ConnectFailureKind::refused);
    EXPECT_EQ(describe(e), "IOError: connect to x:1 failed: Connection refused (errno 111)");
    EXPECT_EQ(connect_failure_of(IoError("other")), ConnectFailureKind::other);
}

// Rows are 14, each at most 24 characters, upper-cased and centred by rounding the padding down:
// WAITING FOR is 11 characters, and (24 - 11) / 2 = 6.5 gives 6 spaces.
TEST(WaitingScreen, SaysWhatItWaitsForAndWhere) {
    const auto rows = waiting_screen_rows({"psx-host.local", 10747});
    ASSERT_EQ(rows.size(), 14u);
    for (const std::string& r : rows) EXPECT_LE(r.size(), 24u) << r;
    EXPECT_EQ(rows[1], "      WAITING FOR");
    EXPECT_EQ(rows[2], "     THE SIMULATOR");
    EXPECT_EQ(rows[5], "     PSX-HOST.LOCAL");
    EXPECT_EQ(rows[6], "       PORT 10747");
    // Row 13 is kept empty.
    EXPECT_EQ(rows[13], "") << "the bar's row stays free";
    // No small letters: the panel's font draws some of them as symbols.
    for (const std::string& r : rows)
        for (char c : r) EXPECT_FALSE(c >= 'a' && c <= 'z') << r;
}

// A host longer than 24 characters wraps: 30 characters become a full row of 24 and a row of 6,
// centred with 9 spaces. The host takes at most three rows; at 100 characters the third row is 21
// characters plus "...", and the port moves down to row 8.
TEST(WaitingScreen, LongHostNamesContinueOnTheNextRows) {
    const std::string long_name(30, 'a');
    auto rows = waiting_screen_rows({long_name, 1});
    EXPECT_EQ(rows[5], std::string(24, 'A'));
    EXPECT_EQ(rows[6], "         AAAAAA");
    EXPECT_EQ(rows[7], "         PORT 1");
    rows = waiting_screen_rows({std::string(100, 'b'), 65535});
    EXPECT_EQ(rows[7], std::string(21, 'B') + "...");
    EXPECT_EQ(rows[8], "       PORT 65535");
    EXPECT_EQ(rows[13], "");
}

}  // namespace
}  // namespace torvane::testing
