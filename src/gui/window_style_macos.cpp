// SPDX-License-Identifier: MIT
// macOS: a frameless window, restyled while hidden; Control-click is the secondary press.
#include <QCoreApplication>
#include <QWidget>

#include "gui/window_platform.hpp"
#include "gui/window_style.hpp"

namespace torvane {

const std::string_view LOG_FONT_FAMILY = "Menlo";

WindowPlatform this_window_platform() {
    return macos_window_platform(!QCoreApplication::testAttribute(Qt::AA_MacDontSwapCtrlAndMeta));
}

void apply_borderless_window_style(QWidget& window, std::optional<QSize>, bool, StatusLog&,
                                   std::optional<WindowIconHandles>&) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return;
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    if (visible) window.show();
}

void set_windows_toolwindow(QWidget&, bool) {}

}  // namespace torvane
