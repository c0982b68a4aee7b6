// SPDX-License-Identifier: MIT
#pragma once
// What differs between platforms for the borderless window; one file per platform
// (window_style_linux.cpp, window_style_macos.cpp, window_style_win32.cpp). Window thread only.

#include <optional>
#include <string_view>

#include <QSize>

#include "core/status_log.hpp"
#include "gui/win32_borderless_style.hpp"

class QWidget;

namespace torvane {

// "Menlo" on macOS, "Consolas" elsewhere.
extern const std::string_view LOG_FONT_FAMILY;

// Makes the window borderless for the given client size (both or none). Elsewhere than
// Windows this is the frameless flag; Windows keeps a managed window and strips its frame
// styles and sets the program's icons, kept in icons for as long as the window lives (the
// taskbar button shows them; unused elsewhere). Failures are logged to status at debug
// level, never raised.
void apply_borderless_window_style(QWidget& window, std::optional<QSize> client, bool mini_mode, StatusLog& status,
                                   std::optional<WindowIconHandles>& icons);

// Windows only: the tool-window attribute; a failure is ignored. No-op elsewhere.
void set_windows_toolwindow(QWidget& window, bool on);

}  // namespace torvane
