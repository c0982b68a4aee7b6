// SPDX-License-Identifier: MIT
// Clearing the console runs the system's own command as a child and waits for it: it must
// come back promptly whether or not a terminal is attached (tests, CI, a program started
// from a desktop), and must not disturb the caller's own output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>

#include "core/platform/console.hpp"

namespace torvane::testing {
namespace {

TEST(Console, ClearReturnsWithoutATerminalAndOutputGoesOn) {
    auto cleared = std::async(std::launch::async, [] { clear_console(); });
    ASSERT_EQ(cleared.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "clear_console did not return";
    cleared.get();
    EXPECT_GE(std::printf("output after the clear\n"), 0);
    EXPECT_EQ(std::fflush(stdout), 0);
    // Twice in a row, as a restart of the program does.
    clear_console();
}

}  // namespace
}  // namespace torvane::testing
