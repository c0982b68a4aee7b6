// SPDX-License-Identifier: MIT
// The pauses before reconnecting and the lines about a cycle of connections closed at
// once, fed with connection lifetimes: no clock, no thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/reconnect_backoff.hpp"

namespace torvane::testing {
namespace {

// Opens a connection at now and ends it lasted seconds later; returns what ended() said.
std::optional<std::string> connection(ReconnectBackoff& b, double& now, double lasted) {
    // now is passed by reference and moved to the end of each connection, so successive calls run
    // connections back to back with no gap between them.
    b.connected(now);
    now += lasted;
    return b.ended(now);
}

// The vectors lifetimes and pauses_after are paired by index: pauses_after[i] is what pause()
// returns once connection i has ended.
struct PauseCase {
    const char* name;
    double longest_pause;
    std::vector<double> lifetimes;      // of the connections, one after the other
    std::vector<double> pauses_after;   // pause() after each of them
};

// First case traced: lifetimes 0, 0.01, 0.5 and 1.99 are all short, so the pause goes 1, 2, 4, and
// then 8 is capped at 5. The second case shows that a lifetime of 2.0 already counts as lasting
// and sets the pause back to 0.
TEST(ReconnectBackoffTest, PauseFollowsTheLifetimesOfTheConnectionsBefore) {
    const std::vector<PauseCase> cases{
        {"short ones in a row double the pause up to the retry delay", 5.0,
         {0.0, 0.01, 0.5, 1.99, 0.0, 0.0}, {1.0, 2.0, 4.0, 5.0, 5.0, 5.0}},
        {"a connection that lasts ends the pauses", 5.0, {0.0, 0.0, 2.0, 0.0}, {1.0, 2.0, 0.0, 1.0}},
        {"a connection that lasts long ends them too", 5.0, {0.0, 3600.0}, {1.0, 0.0}},
        {"a retry delay below the first pause caps it", 0.2, {0.0, 0.0, 0.0}, {0.2, 0.2, 0.2}},
        {"a longer retry delay lets the pause grow further", 30.0,
         {0, 0, 0, 0, 0, 0, 0}, {1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}},
        {"no retry delay, no pause", 0.0, {0.0, 0.0}, {0.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReconnectBackoff b(c.longest_pause);
        EXPECT_EQ(b.pause(), 0.0) << "the first connect never waits";
        double now = 100.0;
        // This guards the indexed loop below, so a case with vectors of different lengths fails
        // here instead of reading past the end of pauses_after.
        ASSERT_EQ(c.lifetimes.size(), c.pauses_after.size());
        for (std::size_t i = 0; i < c.lifetimes.size(); ++i) {
            connection(b, now, c.lifetimes[i]);
            EXPECT_DOUBLE_EQ(b.pause(), c.pauses_after[i]) << "after connection " << i + 1;
        }
    }
}

// The first short connection returns nothing, the second announces the cycle, and later ones stay
// silent while quiet() is true.
TEST(ReconnectBackoffTest, ACycleIsAnnouncedOnceAndEndedOnceWithItsCount) {
    ReconnectBackoff b(5.0);
    double now = 0.0;
    // The first short connection is an accident, not yet a cycle.
    EXPECT_EQ(connection(b, now, 0.0), std::nullopt);
    EXPECT_FALSE(b.quiet());
    EXPECT_EQ(connection(b, now, 0.25), "[PSX] connections keep closing at once; reconnecting after a pause of 1 s, "
                                       "doubling up to 5 s");
    EXPECT_TRUE(b.quiet());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(connection(b, now, 0.0), std::nullopt) << "cycle " << i;
    // The count is 7: the two connections that came before the announcement plus the five in the
    // loop.
    EXPECT_EQ(b.short_in_a_row(), 7);

    // A connection that stays: nothing while it is young, the count once it has lasted.
    b.connected(now);
    EXPECT_EQ(b.still_up(now + 1.9), std::nullopt);
    EXPECT_TRUE(b.quiet());
    // At exactly 2.0 s the connection counts as lasting: the count is reported once, quiet() turns
    // false and the pause falls back to 0.
    EXPECT_EQ(b.still_up(now + 2.0), "[PSX] connected after 7 connections closed at once");
    EXPECT_FALSE(b.quiet());
    EXPECT_EQ(b.pause(), 0.0);
    EXPECT_EQ(b.still_up(now + 60.0), std::nullopt) << "said once";
    // The cycle was already summarised by still_up, so neither the end of the lasting connection
    // nor finished() repeats it.
    EXPECT_EQ(b.ended(now + 61.0), std::nullopt);
    EXPECT_EQ(b.finished(), std::nullopt);
}

// If still_up is never called, ended() reports the count when the 2.5 s connection ends; the count
// covers only the three short connections before it.
TEST(ReconnectBackoffTest, ACycleEndsWithItsCountWhenTheLastingConnectionIsOnlySeenAtItsEnd) {
    ReconnectBackoff b(5.0);
    double now = 0.0;
    connection(b, now, 0.0);
    connection(b, now, 0.0);
    connection(b, now, 0.0);
    EXPECT_EQ(connection(b, now, 2.5), "[PSX] connected after 3 connections closed at once");
    EXPECT_EQ(b.pause(), 0.0);
}

TEST(ReconnectBackoffTest, StoppingDuringACycleGivesItsCountAndOtherwiseNothing) {
    ReconnectBackoff b(5.0);
    double now = 0.0;
    EXPECT_EQ(b.finished(), std::nullopt) << "nothing happened";
    connection(b, now, 0.0);
    EXPECT_EQ(b.finished(), std::nullopt) << "one short connection is no cycle";

    // A fresh object is needed because b has seen only one short connection; now simply carries on
    // from its last value.
    ReconnectBackoff cycling(5.0);
    for (int i = 0; i < 4; ++i) connection(cycling, now, 0.1);
    // Four connections of 0.1 s make a cycle, and finished() reports its count only on the first
    // call.
    EXPECT_EQ(cycling.finished(), "[PSX] 4 connections closed at once");
    EXPECT_EQ(cycling.finished(), std::nullopt) << "said once";
}

// A single short connection is never announced, so when a lasting one follows there is no count to
// report and the pause is already 0.
TEST(ReconnectBackoffTest, OneShortConnectionBeforeALastingOneIsNoCycle) {
    ReconnectBackoff b(5.0);
    double now = 0.0;
    connection(b, now, 0.0);
    b.connected(now);
    EXPECT_EQ(b.still_up(now + 2.0), std::nullopt) << "nothing was summarised, so nothing to end";
    EXPECT_EQ(b.pause(), 0.0);
    EXPECT_EQ(b.ended(now + 0.5 + 2.0), std::nullopt);
    EXPECT_EQ(b.pause(), 0.0);
}

TEST(ReconnectBackoffTest, StillUpBeforeAnyConnectionOrAfterItsEndSaysNothing) {
    ReconnectBackoff b(5.0);
    EXPECT_EQ(b.still_up(1000.0), std::nullopt);
    EXPECT_EQ(b.ended(1000.0), std::nullopt) << "no connection was made";
    double now = 0.0;
    connection(b, now, 0.0);
    connection(b, now, 0.0);
    // Both connections have ended, so still_up has no open connection to judge, while the cycle
    // they started keeps quiet() true.
    EXPECT_EQ(b.still_up(now + 100.0), std::nullopt) << "the last connection has ended already";
    EXPECT_TRUE(b.quiet());
}

}  // namespace
}  // namespace torvane::testing
