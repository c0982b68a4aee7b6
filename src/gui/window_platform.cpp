// SPDX-License-Identifier: MIT
// The three systems' window descriptions, and always-on-top through Qt.
#include "gui/window_platform.hpp"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace torvane {

WindowPlatform linux_window_platform() {
    WindowPlatform p;
    p.set_always_on_top = set_always_on_top;
    p.start_system_move = start_system_move;
    p.open_folder = open_folder_in_file_manager;
    return p;
}

WindowPlatform windows_window_platform() {
    WindowPlatform p;
    p.mini_window_size_fixed = false;
    p.set_always_on_top = set_always_on_top;
    p.start_system_move = start_system_move;
    p.open_folder = open_folder_in_file_manager;
    return p;
}

WindowPlatform macos_window_platform(bool control_reported_as_meta) {
    WindowPlatform p;
    p.hide_window_around_restyle = true;
    p.on_top_again_when_idle = true;
    p.secondary_click_modifier = control_reported_as_meta ? Qt::MetaModifier : Qt::ControlModifier;
    p.set_always_on_top = set_always_on_top;
    p.start_system_move = start_system_move;
    p.open_folder = open_folder_in_file_manager;
    return p;
}

void set_always_on_top(QWidget& window, bool on) {
    QWindow* native = window.windowHandle();
    if (!window.isVisible() || native == nullptr) {
        window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // QWidget re-creates (and hides) a shown window for a flag change, so the flag goes to
    // the native window. Qt hands flags on only when they change: setting it again clears
    // it first.
    const Qt::WindowFlags flags = native->flags();
    if (on && flags.testFlag(Qt::WindowStaysOnTopHint)) native->setFlags(flags & ~Qt::WindowStaysOnTopHint);
    native->setFlags(on ? (flags | Qt::WindowStaysOnTopHint) : (flags & ~Qt::WindowStaysOnTopHint));
}

bool start_system_move(QWidget& window) {
    QWindow* native = window.windowHandle();
    return native != nullptr && native->startSystemMove();
}

bool open_folder_in_file_manager(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(folder.wstring())));
}

}  // namespace torvane
