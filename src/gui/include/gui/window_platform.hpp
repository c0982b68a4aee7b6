// SPDX-License-Identifier: MIT
#pragma once
// What the window does differently on each system, as data the window reads. Every
// system's description is built on every system, so the macOS and Windows paths of the
// window run (and are tested) anywhere; window_style_<os>.cpp names this build's own one.
// Window thread only.

#include <QtCore/qnamespace.h>
#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace torvane {

struct WindowPlatform {
    // Restyle the window while it is hidden and show it afterwards (macOS).
    bool hide_window_around_restyle = false;
    // The mini window is fixed at its size; Windows sizes it through its styling instead.
    bool mini_window_size_fixed = true;
    // After entering mini mode, set always-on-top once more when the event loop is next
    // idle (macOS drops the level of a window it has just ordered in).
    bool on_top_again_when_idle = false;
    // The key whose primary press is a secondary press (macOS: Control), as Qt reports it.
    std::optional<Qt::KeyboardModifier> secondary_click_modifier;
    // Puts the window above all others, or back among them.
    std::function<void(QWidget&, bool)> set_always_on_top;
    // Hands a drag of the window to the window system (the only move Wayland honours);
    // false where it cannot, and the window then moves itself.
    std::function<bool(QWidget&)> start_system_move;
    // Shows a folder in the system's file manager; false when nothing could open it.
    std::function<bool(const std::filesystem::path&)> open_folder;
};

WindowPlatform linux_window_platform();
WindowPlatform windows_window_platform();
// Qt reports macOS's Control key as Meta (and Command as Control) unless the application
// keeps them apart (Qt::AA_MacDontSwapCtrlAndMeta).
WindowPlatform macos_window_platform(bool control_reported_as_meta = true);

// This build's system (window_style_<os>.cpp).
WindowPlatform this_window_platform();

// Sets or clears always-on-top. A shown window stays shown and keeps its place; setting it
// again on a window that has it reaches the window system again.
void set_always_on_top(QWidget& window, bool on);
// QWindow::startSystemMove on the window's native window.
bool start_system_move(QWidget& window);
// QDesktopServices on the folder's local URL.
bool open_folder_in_file_manager(const std::filesystem::path& folder);

}  // namespace torvane
