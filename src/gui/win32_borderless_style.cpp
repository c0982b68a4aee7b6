// SPDX-License-Identifier: MIT
// The Windows borderless styling over the Win32WindowCalls seam.
#include "gui/win32_borderless_style.hpp"

#include <cmath>
#include <exception>
#include <string>

#include "core/errors.hpp"
#include "core/status_log.hpp"

namespace torvane {

// Scales Qt's device-independent size to physical pixels, rounding each side to the nearest whole
// pixel. A ratio of zero or less counts as 1. The result carries ratio 1.0 because it is already
// physical. Example: 300x200 at 1.25 gives 375x250.
ClientSize physical_client_size(const ClientSize& client) {
    const double ratio = client.device_pixel_ratio > 0 ? client.device_pixel_ratio : 1.0;
    return ClientSize{static_cast<int>(std::lround(client.width * ratio)),
                      static_cast<int>(std::lround(client.height * ratio)), 1.0};
}

void apply_win32_borderless_style(Win32WindowCalls& calls, NativeHandle window_id, std::optional<ClientSize> client,
                                  bool mini_mode, const std::wstring& executable,
                                  std::optional<WindowIconHandles>& icons, StatusLog& status) {
    try {
        // The frame styles belong to the top-level window. A parent handle of 0 means the given id
        // is already top-level, so it is styled itself.
        NativeHandle hwnd = calls.GetParent(window_id);
        if (hwnd == 0) hwnd = window_id;

        long style = calls.GetWindowLongW(hwnd, GWL_STYLE_INDEX);
        // Clearing the caption, sizing border, system menu and both boxes removes the frame the
        // system draws.
        style &= ~(STYLE_WS_CAPTION | STYLE_WS_THICKFRAME | STYLE_WS_SYSMENU | STYLE_WS_MINIMIZEBOX |
                   STYLE_WS_MAXIMIZEBOX);
        calls.SetWindowLongW(hwnd, GWL_STYLE_INDEX, style);

        // An app window, not a tool window: the taskbar button and task switching stay.
        long ex_style = calls.GetWindowLongW(hwnd, GWL_EXSTYLE_INDEX);
        ex_style = (ex_style & ~STYLE_WS_EX_TOOLWINDOW) | STYLE_WS_EX_APPWINDOW;
        calls.SetWindowLongW(hwnd, GWL_EXSTYLE_INDEX, ex_style);

        // SWP_FRAMECHANGED makes the system recompute the non-client area for the new styles. The
        // other flags keep position, size, z-order and focus as they are.
        calls.SetWindowPos(hwnd, 0, 0, 0, 0, 0,
                           FLAG_SWP_NOMOVE | FLAG_SWP_NOSIZE | FLAG_SWP_NOZORDER | FLAG_SWP_NOACTIVATE |
                               FLAG_SWP_FRAMECHANGED);

        if (client) {
            NativeRect client_rect, window_rect;
            if (calls.GetClientRect(hwnd, client_rect) && calls.GetWindowRect(hwnd, window_rect)) {
                // Qt's sizes are device-independent; the rectangles are physical pixels.
                const ClientSize wanted = physical_client_size(*client);
                int width = wanted.width, height = wanted.height;
                // In full mode the outer size is the current window size plus the wanted change in
                // client size. Example: window 816 wide, client 800 and wanted 900 give 916. Mini
                // mode uses the wanted size as the outer size.
                if (!mini_mode) {
                    // Keep whatever frame the system still draws around the client area.
                    const long cur_w = window_rect.right - window_rect.left;
                    const long cur_h = window_rect.bottom - window_rect.top;
                    const long cli_w = client_rect.right - client_rect.left;
                    const long cli_h = client_rect.bottom - client_rect.top;
                    width = static_cast<int>(cur_w + (wanted.width - cli_w));
                    height = static_cast<int>(cur_h + (wanted.height - cli_h));
                }
                calls.SetWindowPos(hwnd, 0, 0, 0, width, height,
                                   FLAG_SWP_NOMOVE | FLAG_SWP_NOZORDER | FLAG_SWP_NOACTIVATE);
            }
        }

        NativeHandle large = 0, small = 0;
        // Asks for one large and one small icon from the executable's first icon. Only handles
        // that came back are sent, and both are kept in icons.
        if (calls.ExtractIconExW(executable, 0, &large, &small, 1) != 0) {
            if (large) calls.SendMessageW(hwnd, MSG_WM_SETICON, ICON_BIG_KIND, large);
            if (small) calls.SendMessageW(hwnd, MSG_WM_SETICON, ICON_SMALL_KIND, small);
            icons = WindowIconHandles{large, small};
        }
    } catch (const std::exception& e) {
        // Any std::exception from the calls is logged at debug level and swallowed. Steps done
        // before the failure stay applied.
        status.log_debug("[GUI] could not set Windows borderless style: " + describe(e));
    }
}

}  // namespace torvane
