// SPDX-License-Identifier: MIT
// The key loop's idle wait with the real system timer: about 1 ms, not a scheduler tick
// (Windows' default tick of 15.6 ms would make every key press up to 15 ms late). The
// measured figures are printed, so a run under Wine or on a loaded machine shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/platform/timer_resolution.hpp"

namespace torvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double median_ms, p90_ms, mean_ms;
};

Figures measure(int count, double seconds) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        precise_sleep(seconds);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], sum / static_cast<double>(ms.size())};
}

TEST(IdleWait, OneMillisecondIsAboutOneMillisecond) {
    HighResolutionTimerScope resolution;
    const Figures f = measure(500, 0.001);
    std::printf("idle wait of 1 ms, 500 waits: median %.3f ms, p90 %.3f ms, mean %.3f ms\n", f.median_ms, f.p90_ms,
                f.mean_ms);
    RecordProperty("median_ms", std::to_string(f.median_ms));
    EXPECT_GE(f.median_ms, 0.9);
    // Generous for a loaded machine, and still far below a 15.6 ms (or even 10 ms) tick.
    EXPECT_LT(f.median_ms, 5.0);
}

TEST(IdleWait, LongerAndZeroWaits) {
    HighResolutionTimerScope resolution;
    const Figures f = measure(20, 0.020);
    std::printf("idle wait of 20 ms, 20 waits: median %.3f ms\n", f.median_ms);
    EXPECT_GE(f.median_ms, 19.5);
    EXPECT_LT(f.median_ms, 40.0);
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) precise_sleep(0.0);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.5) << "a zero wait must not sleep";
}

}  // namespace
}  // namespace torvane::testing
