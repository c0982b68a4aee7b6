// SPDX-License-Identifier: MIT
#pragma once
// The system's polite stop requests, for both programs: SIGINT, SIGTERM and SIGHUP, or on Windows
// Ctrl+C, Ctrl+Break, the console's close, a log-off and a shut-down. One file per system
// (stop_request_posix.cpp, stop_request_win32.cpp). The window program queues the call to
// its window thread; the program without a window asks its bridge control directly.

#include <functional>
#include <memory>

namespace torvane {

class StopRequestWatch {
public:
    virtual ~StopRequestWatch() = default;
    // The program has finished its stop (a console close waits for it, up to a few seconds).
    virtual void finished() = 0;
};

// Calls on_stop, once, on a thread of its own, at the first stop request; later requests
// change nothing. Main thread, once; the watch ends (and, on POSIX systems, the signals get
// their default actions back) when the returned object goes.
std::unique_ptr<StopRequestWatch> watch_stop_requests(std::function<void()> on_stop);

}  // namespace torvane
