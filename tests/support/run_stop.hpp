// SPDX-License-Identifier: MIT
#pragma once
// For fake bridge runs: blocks until the run's stop token is raised, waking at once.

#include <stop_token>

#include "core/event.hpp"

namespace torvane::testing {

inline void block_until_stopped(const std::stop_token& stop) {
    Event stopped;
    const std::stop_callback on_stop(stop, [&stopped] { stopped.set(); });
    stopped.wait();
}

}  // namespace torvane::testing
