// SPDX-License-Identifier: MIT
// Windows: the window stays managed (taskbar button, task switching) and only loses its
// frame styles, through the real user32/shell32 calls.
#include <windows.h>

#include <QWidget>
#include <optional>
#include <string>

#include "core/errors.hpp"
#include "gui/win32_borderless_style.hpp"
#include "gui/win32_window_calls.hpp"
#include "gui/window_platform.hpp"
#include "gui/window_style.hpp"

namespace torvane {

const std::string_view LOG_FONT_FAMILY = "Consolas";

WindowPlatform this_window_platform() { return windows_window_platform(); }

void apply_borderless_window_style(QWidget& window, std::optional<QSize> client, bool mini_mode, StatusLog& status,
                                   std::optional<WindowIconHandles>& icons) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const bool visible = window.isVisible();
        window.setWindowFlag(Qt::FramelessWindowHint, false);
        if (visible) window.show();
    }
    const auto id = static_cast<NativeHandle>(window.winId());  // creates the native window
    Win32WindowCalls& calls = real_win32_window_calls();
    std::optional<ClientSize> size;
    // The ratio of the screen the native window is on, known once it exists.
    if (client) size = ClientSize{client->width(), client->height(), window.devicePixelRatio()};
    apply_win32_borderless_style(calls, id, size, mini_mode, current_executable_path(), icons, status);
}

void set_windows_toolwindow(QWidget& window, bool on) {
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    LONG ex = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
    ex = on ? (ex | WS_EX_TOOLWINDOW) : (ex & ~WS_EX_TOOLWINDOW);
    ::SetWindowLongW(hwnd, GWL_EXSTYLE, ex);  // a failure leaves the attribute as it was
}

}  // namespace torvane
