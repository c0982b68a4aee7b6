// SPDX-License-Identifier: MIT
// The console's control handler runs on a thread the system makes for it. For a close, a
// log-off or a shut-down the process ends when the handler returns, so the handler waits
// for the program to finish its stop first (a few seconds at most, as Windows allows).

#include <windows.h>

#include <atomic>

#include "app/supervisor/stop_request.hpp"

namespace torvane {

namespace {

std::function<void()>* g_on_stop = nullptr;
std::atomic<bool> g_stopped{false};
HANDLE g_finished = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (!g_stopped.exchange(true) && g_on_stop) (*g_on_stop)();
            if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && g_finished)
                WaitForSingleObject(g_finished, 4500);
            return TRUE;
        default: return FALSE;
    }
}

class ConsoleStopRequestWatch : public StopRequestWatch {
public:
    explicit ConsoleStopRequestWatch(std::function<void()> on_stop) {
        g_on_stop = new std::function<void()>(std::move(on_stop));
        g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(on_console_event, TRUE);
    }
    ~ConsoleStopRequestWatch() override { finished(); }
    // The handler and its function stay for the rest of the process: the system may still
    // call it while the program ends.
    void finished() override {
        if (g_finished) SetEvent(g_finished);
    }
};

}  // namespace

std::unique_ptr<StopRequestWatch> watch_stop_requests(std::function<void()> on_stop) {
    return std::make_unique<ConsoleStopRequestWatch>(std::move(on_stop));
}

}  // namespace torvane
