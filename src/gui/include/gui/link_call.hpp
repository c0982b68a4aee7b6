// SPDX-License-Identifier: MIT
#pragma once
// A call into the simulator link from the window: whatever it raises is logged here at
// debug level, since nothing above the event loop could handle it. Window thread.

#include <exception>

#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

template <class F>
void call_link(StatusLog& status, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        status.log_debug("[GUI] " + describe(e));
    }
}

}  // namespace torvane
