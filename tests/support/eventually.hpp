// SPDX-License-Identifier: MIT
#pragma once
// The one real-time wait of the tests, for the few that watch threads they cannot step
// by hand: polls pred every 5 ms until it holds or the time-out passes.

#include <chrono>
#include <thread>

namespace torvane::testing {

// Returns pred's last value: true as soon as it holds, false when the time ran out first.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace torvane::testing
