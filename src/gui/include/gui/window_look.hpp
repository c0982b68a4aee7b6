// SPDX-License-Identifier: MIT
#pragma once
// The window's colours and sizes, shared by the window and every view drawn into it.

namespace torvane {

// Every member is a static constant, read as WindowLook::NAME without an object; the colours are
// "#RRGGBB" strings.
struct WindowLook {
    static constexpr const char* WINDOW_BG = "#8A7659";
    static constexpr const char* PANEL_BG = "#E9E1D4";
    static constexpr const char* TEXT_FG = "#000000";
    static constexpr const char* MUTED_FG = "#5A4030";
    static constexpr const char* BORDER_FG = "#B39C82";
    static constexpr const char* TITLE_FG = "#FFF8EE";
    static constexpr const char* BUTTON_BG = "#9A7550";
    static constexpr const char* BUTTON_ACTIVE_BG = "#2F7D4A";
    static constexpr const char* BUTTON_ACTIVE_TEXT = "#FFF8EE";
    static constexpr const char* BUTTON_TEXT = "#FFF8EE";
    static constexpr const char* MENU_BG = "#E9E1D4";
    static constexpr const char* MINI_BG = "#8A7659";
    static constexpr const char* MINI_BUTTON_BG = "#14120F";
    static constexpr const char* MINI_BUTTON_TEXT = "#FFFFFF";
    static constexpr const char* MINI_ACTIVE_BAR = "#53DB13";
    // The full window's size; the header strip takes its top HeaderView::BOTTOM (48) pixels,
    // leaving 317 for the rest.
    static constexpr int FULL_WIDTH = 460;
    static constexpr int FULL_HEIGHT = 365;
    // The mini window's size; where the platform sets mini_window_size_fixed it is held at this
    // size, while Windows sizes it through its styling instead.
    static constexpr int MINI_WIDTH = 160;
    static constexpr int MINI_HEIGHT = 52;
    // SettingsPanel::follow_usb_bus takes this as refresh_ms, so an open settings panel follows
    // the USB bus at this pace.
    static constexpr int REFRESH_MS = 150;
    static constexpr int LOG_LINE_HEIGHT = 17;
};

}  // namespace torvane
