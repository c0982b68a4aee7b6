// SPDX-License-Identifier: MIT
#pragma once
// For fake bridge runs: blocks until the run's stop token is raised, waking at once.

#include "core/event.hpp"
#include "core/stop.hpp"

namespace torvane::testing {

inline void block_until_stopped(const StopToken& stop) {
    Event stopped;
    const StopCallback on_stop(stop, [&stopped] { stopped.set(); });
    stopped.wait();
}

}  // namespace torvane::testing
