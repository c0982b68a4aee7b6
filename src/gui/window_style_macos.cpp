// macOS: a frameless window, restyled while hidden; Control-click is the secondary press.
#include <QWidget>

#include "gui/window_style.hpp"

namespace torvane {

const std::string_view LOG_FONT_FAMILY = "Menlo";

bool hide_window_around_restyle() { return true; }
bool control_click_is_secondary() { return true; }
bool mini_window_size_fixed() { return true; }

void apply_borderless_window_style(QWidget& window, std::optional<QSize>, bool) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return;
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    if (visible) window.show();
}

void set_windows_toolwindow(QWidget&, bool) {}

}  // namespace torvane
