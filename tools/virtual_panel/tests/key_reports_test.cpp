// SPDX-License-Identifier: MIT
// Key reports as the panel's firmware sends them, with the time handed in.

#include <gtest/gtest.h>

#include "core/key_layout.hpp"
#include "core/key_reporter.hpp"

namespace torvane::vpanel {
namespace {

// Returns bit b of the given byte, counting from the least significant bit; at() throws on a byte
// index past the report's end.
bool bit(const std::vector<std::uint8_t>& r, int byte, int b) { return (r.at(static_cast<std::size_t>(byte)) >> b) & 1; }
// Byte 0 is skipped; it is 1 in every key report checked here.
bool all_keys_up(const std::vector<std::uint8_t>& r) {
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (r[i]) return false;
    }
    return true;
}

// Lower-case names and aliases ("lskr6", "init", "brt-", "space") resolve to the same byte and bit
// as the canonical names.
TEST(KeyLayout, NamesAliasesAndTypedCharactersFindTheirBits) {
    struct Case {
        const char* name;
        int byte, bit;
    } cases[] = {
        {"LSKL1", 1, 0}, {"lskr6", 2, 3},   {"INIT REF", 2, 4}, {"init", 2, 4}, {"RTE", 2, 5},  {"BRT+", 3, 2},
        {"brt-", 3, 1},  {"EXEC", 4, 0},    {"+/-", 6, 0},      {"0", 5, 7},    {"Z", 9, 2},    {"SP", 9, 3},
        {"space", 9, 3}, {"CLR", 9, 6},     {"DEL", 9, 4},      {"/", 9, 5},    {"R1", 1, 6},   {"NAV/RAD", 4, 2},
    };
    for (const Case& c : cases) {
        auto key = find_key(c.name);
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(KEY_BITS[static_cast<std::size_t>(*key)].byte, c.byte) << c.name;
        EXPECT_EQ(KEY_BITS[static_cast<std::size_t>(*key)].bit, c.bit) << c.name;
    }
    // A name that is not a key gives an empty result. key_for_char maps lower-case letters to
    // their capitals, space to SP and '-' to the "+" key, and has no key for '*'.
    EXPECT_FALSE(find_key("ENTER"));
    EXPECT_EQ(key_for_char('a'), find_key("A"));
    EXPECT_EQ(key_for_char(' '), find_key("SP"));
    EXPECT_EQ(key_for_char('-'), find_key("+"));
    EXPECT_EQ(key_for_char('.'), find_key("."));
    EXPECT_FALSE(key_for_char('*'));
}

TEST(KeyReporter, AClickIsSeveralReportsWithTheBitThenOneWithAllBitsClear) {
    // The argument is the repeat interval in seconds: the next test gets its second report at 0.02
    // and none at 0.01. Time goes into poll, so stepping t by 1 ms replaces real waiting.
    KeyReporter keys(0.02);
    KeyId exec = *find_key("EXEC");
    std::vector<std::vector<std::uint8_t>> sent;
    double t = 0;
    keys.press(exec);
    for (; t < 0.1; t += 0.001) {
        while (auto r = keys.poll(t)) sent.push_back(*r);
    }
    keys.release(exec);
    for (; t < 0.3; t += 0.001) {
        while (auto r = keys.poll(t)) sent.push_back(*r);
    }
    // Holding for 0.1 s at a 0.02 s interval gives several repeats before the release report.
    ASSERT_GE(sent.size(), 4u);
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
        EXPECT_EQ(sent[i].size(), 64u);
        EXPECT_EQ(sent[i][0], 1);
        EXPECT_TRUE(bit(sent[i], 4, 0)) << i;
    }
    EXPECT_TRUE(all_keys_up(sent.back()));
    EXPECT_EQ(sent.back()[0], 1);
    // next_due is empty once no key is held.
    EXPECT_FALSE(keys.next_due());  // nothing more once all keys are up
}

TEST(KeyReporter, EvenTheShortestPressIsInTwoReports) {
    KeyReporter keys(0.02);
    KeyId clr = *find_key("CLR");
    keys.press(clr);
    auto first = keys.poll(0.0);
    // Even though the key is released after the first report, a second report with its bit still
    // follows.
    keys.release(clr);  // released before the second report
    ASSERT_TRUE(first);
    EXPECT_TRUE(bit(*first, 9, 6));
    EXPECT_FALSE(keys.poll(0.01));  // not yet due
    auto second = keys.poll(0.02);
    ASSERT_TRUE(second);
    EXPECT_TRUE(bit(*second, 9, 6));
    // The all-clear report comes from a further poll at the same time as the second report.
    auto release = keys.poll(0.02);
    ASSERT_TRUE(release);
    EXPECT_TRUE(all_keys_up(*release));
}

TEST(KeyReporter, TwoKeysHeldShareReportsAndReleaseSeparately) {
    KeyReporter keys(0.02);
    KeyId a = *find_key("A"), l1 = *find_key("LSKL1");
    keys.press(a);
    keys.press(l1);
    auto both = keys.poll(0.0);
    ASSERT_TRUE(both);
    EXPECT_TRUE(bit(*both, 6, 1));
    EXPECT_TRUE(bit(*both, 1, 0));
    ASSERT_TRUE(keys.poll(0.02));
    keys.release(a);
    // The release of A shows at 0.021 without waiting a full interval from 0.02. The repeat
    // interval then counts from this report: 0.021 + 0.02 = 0.041, so polling at 0.03 gives
    // nothing.
    auto only_l1 = keys.poll(0.021);
    ASSERT_TRUE(only_l1);
    EXPECT_FALSE(bit(*only_l1, 6, 1));
    EXPECT_TRUE(bit(*only_l1, 1, 0));
    // Held keys repeat at the interval, not faster.
    EXPECT_FALSE(keys.poll(0.03));
    EXPECT_TRUE(keys.poll(0.041));
}

}  // namespace
}  // namespace torvane::vpanel
