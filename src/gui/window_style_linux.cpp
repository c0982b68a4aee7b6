// SPDX-License-Identifier: MIT
// Linux: the window manager draws no frame for a frameless window; nothing else is needed.
#include <QWidget>

#include "gui/window_platform.hpp"
#include "gui/window_style.hpp"

namespace torvane {

const std::string_view LOG_FONT_FAMILY = "Consolas";

WindowPlatform this_window_platform() { return linux_window_platform(); }

void apply_borderless_window_style(QWidget& window, std::optional<QSize>, bool, StatusLog&,
                                   std::optional<WindowIconHandles>&) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return;
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::FramelessWindowHint, true);  // hides a visible window
    if (visible) window.show();
}

void set_windows_toolwindow(QWidget&, bool) {}

}  // namespace torvane
