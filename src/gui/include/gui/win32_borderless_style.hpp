// SPDX-License-Identifier: MIT
#pragma once
// The borderless styling of a Windows window, written against the few user32/shell32 calls
// it needs so that the algorithm runs (and is tested) anywhere; window_style_win32.cpp
// supplies the real calls. Window thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "core/status_log.hpp"

namespace torvane {

using NativeHandle = std::intptr_t;

struct NativeRect {
    long left = 0, top = 0, right = 0, bottom = 0;
};

// The user32/shell32 calls, with Win32's own names. A call that fails throws (an Error
// carrying the system's text).
class Win32WindowCalls {
public:
    virtual ~Win32WindowCalls() = default;
    virtual NativeHandle GetParent(NativeHandle hwnd) = 0;
    virtual long GetWindowLongW(NativeHandle hwnd, int index) = 0;
    virtual long SetWindowLongW(NativeHandle hwnd, int index, long value) = 0;
    virtual bool SetWindowPos(NativeHandle hwnd, NativeHandle insert_after, int x, int y, int cx, int cy,
                              unsigned flags) = 0;
    virtual bool GetClientRect(NativeHandle hwnd, NativeRect& rect) = 0;
    virtual bool GetWindowRect(NativeHandle hwnd, NativeRect& rect) = 0;
    virtual std::intptr_t SendMessageW(NativeHandle hwnd, unsigned msg, std::uintptr_t wparam,
                                       std::intptr_t lparam) = 0;
    // One large and one small icon of the file; returns the count the system reports.
    virtual unsigned ExtractIconExW(const std::wstring& file, int index, NativeHandle* large, NativeHandle* small,
                                    unsigned icons) = 0;
};

inline constexpr int GWL_STYLE_INDEX = -16;
inline constexpr int GWL_EXSTYLE_INDEX = -20;
inline constexpr long STYLE_WS_CAPTION = 0x00C00000;
inline constexpr long STYLE_WS_THICKFRAME = 0x00040000;
inline constexpr long STYLE_WS_SYSMENU = 0x00080000;
inline constexpr long STYLE_WS_MINIMIZEBOX = 0x00020000;
inline constexpr long STYLE_WS_MAXIMIZEBOX = 0x00010000;
inline constexpr long STYLE_WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr long STYLE_WS_EX_APPWINDOW = 0x00040000;
inline constexpr unsigned FLAG_SWP_NOSIZE = 0x0001;
inline constexpr unsigned FLAG_SWP_NOMOVE = 0x0002;
inline constexpr unsigned FLAG_SWP_NOZORDER = 0x0004;
inline constexpr unsigned FLAG_SWP_NOACTIVATE = 0x0010;
inline constexpr unsigned FLAG_SWP_FRAMECHANGED = 0x0020;
inline constexpr unsigned MSG_WM_SETICON = 0x0080;
inline constexpr std::uintptr_t ICON_SMALL_KIND = 0;
inline constexpr std::uintptr_t ICON_BIG_KIND = 1;

struct WindowIconHandles {
    NativeHandle large = 0;
    NativeHandle small = 0;
};

// A client size in Qt's device-independent pixels, and the window's device pixel ratio
// (1.25 at 125 % display scaling): user32 measures in physical pixels.
struct ClientSize {
    int width = 0;
    int height = 0;
    double device_pixel_ratio = 1.0;
};

// The client size in physical pixels, rounded to the nearest pixel as Qt scales sizes.
ClientSize physical_client_size(const ClientSize& client);

// Strips the frame styles (keeping the taskbar button), makes the frame change take effect,
// sizes the window to the client size when given, and sets the program's icons (stored in
// icons when the system found any). Any failure ends the styling with the debug line
// "[GUI] could not set Windows borderless style: {error}" in status; what was applied stays.
void apply_win32_borderless_style(Win32WindowCalls& calls, NativeHandle window_id, std::optional<ClientSize> client,
                                  bool mini_mode, const std::wstring& executable,
                                  std::optional<WindowIconHandles>& icons, StatusLog& status);

}  // namespace torvane
