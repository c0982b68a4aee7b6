// SPDX-License-Identifier: MIT
// The console control handler runs on a thread of its own; the request is queued to the
// window thread.
#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "stop_signal.hpp"

namespace torvane {

namespace {

std::function<void()>* g_on_stop = nullptr;

BOOL WINAPI on_console_control(DWORD kind) {
    if (!g_on_stop || !QCoreApplication::instance()) return FALSE;
    switch (kind) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { (*g_on_stop)(); }, Qt::QueuedConnection);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void install_stop_request_handler(std::function<void()> on_stop) {
    if (g_on_stop) return;
    g_on_stop = new std::function<void()>(std::move(on_stop));
    ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

}  // namespace torvane
