// SPDX-License-Identifier: MIT
#pragma once
// The system's stop requests for a program without a window: SIGINT and SIGTERM, or on
// Windows Ctrl+C, Ctrl+Break and the console's close. One file per system
// (stop_request_posix.cpp, stop_request_win32.cpp).

#include <functional>
#include <memory>

namespace torvane {

class StopRequestWatch {
public:
    virtual ~StopRequestWatch() = default;
    // The program has finished its stop (a console close waits for it, up to a few seconds).
    virtual void finished() = 0;
};

// Calls on_stop, once, on a thread of its own, at the first stop request. Main thread, once.
std::unique_ptr<StopRequestWatch> watch_stop_requests(std::function<void()> on_stop);

}  // namespace torvane
