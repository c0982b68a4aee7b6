// SPDX-License-Identifier: MIT
// The control object. Any thread raises, lowers, tests and waits on it; each flag is an
// event with its own lock, and no other lock is involved.

#include "core/constants.hpp"
#include "core/platform/thread_name.hpp"
#include "app/supervisor.hpp"

#include <algorithm>

namespace torvane {

BridgeControlEvent BRIDGE_CONTROL;

void BridgeControlEvent::set() {
    // Whatever a run raises on its own thread is a restart: only the window's close may
    // end the program.
    if (current_thread_name() == BRIDGE_THREAD_NAME && !shutdown_event.is_set())
        restart_event.set();
    else
        shutdown_event.set();
}

bool BridgeControlEvent::is_set() const { return shutdown_event.is_set() || restart_event.is_set(); }

bool BridgeControlEvent::wait(double timeout_s) {
    if (is_set()) return true;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, timeout_s)));
    for (;;) {
        const double left = std::chrono::duration<double>(deadline - clock::now()).count();
        if (left <= 0) return false;
        // The restart flag has no waiter of its own: it is seen at the end of a slice.
        shutdown_event.wait(std::min(0.05, left));
        if (is_set()) return true;
    }
}

bool BridgeControlEvent::restart_pending() const { return restart_event.is_set() && !shutdown_event.is_set(); }

}  // namespace torvane
