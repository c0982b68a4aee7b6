// Windows: the window stays managed (taskbar button, task switching) and only loses its
// frame styles, through the real user32/shell32 calls.
#include <windows.h>
#include <shellapi.h>

#include <QWidget>
#include <optional>
#include <string>

#include "core/errors.hpp"
#include "gui/win32_borderless_style.hpp"
#include "gui/window_platform.hpp"
#include "gui/window_style.hpp"

namespace torvane {

const std::string_view LOG_FONT_FAMILY = "Consolas";

WindowPlatform this_window_platform() { return windows_window_platform(); }

namespace {

std::string last_error_text(const char* call) {
    const DWORD code = ::GetLastError();
    char buf[256] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                     sizeof buf, nullptr);
    return std::string(call) + " failed: " + std::to_string(code) + " " + buf;
}

HWND as_hwnd(NativeHandle h) { return reinterpret_cast<HWND>(h); }

class RealWin32Calls : public Win32WindowCalls {
public:
    NativeHandle GetParent(NativeHandle hwnd) override {
        return reinterpret_cast<NativeHandle>(::GetParent(as_hwnd(hwnd)));
    }
    long GetWindowLongW(NativeHandle hwnd, int index) override {
        ::SetLastError(0);
        const LONG v = ::GetWindowLongW(as_hwnd(hwnd), index);
        if (v == 0 && ::GetLastError() != 0) throw IoError(last_error_text("GetWindowLongW"));
        return v;
    }
    long SetWindowLongW(NativeHandle hwnd, int index, long value) override {
        ::SetLastError(0);
        const LONG v = ::SetWindowLongW(as_hwnd(hwnd), index, value);
        if (v == 0 && ::GetLastError() != 0) throw IoError(last_error_text("SetWindowLongW"));
        return v;
    }
    bool SetWindowPos(NativeHandle hwnd, NativeHandle after, int x, int y, int cx, int cy, unsigned flags) override {
        if (!::SetWindowPos(as_hwnd(hwnd), as_hwnd(after), x, y, cx, cy, flags))
            throw IoError(last_error_text("SetWindowPos"));
        return true;
    }
    bool GetClientRect(NativeHandle hwnd, NativeRect& rect) override {
        RECT r{};
        if (!::GetClientRect(as_hwnd(hwnd), &r)) return false;
        rect = {r.left, r.top, r.right, r.bottom};
        return true;
    }
    bool GetWindowRect(NativeHandle hwnd, NativeRect& rect) override {
        RECT r{};
        if (!::GetWindowRect(as_hwnd(hwnd), &r)) return false;
        rect = {r.left, r.top, r.right, r.bottom};
        return true;
    }
    std::intptr_t SendMessageW(NativeHandle hwnd, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override {
        return ::SendMessageW(as_hwnd(hwnd), msg, wparam, lparam);
    }
    unsigned ExtractIconExW(const std::wstring& file, int index, NativeHandle* large, NativeHandle* small,
                            unsigned icons) override {
        HICON big_icon = nullptr, small_icon = nullptr;
        const UINT n = ::ExtractIconExW(file.c_str(), index, &big_icon, &small_icon, icons);
        *large = reinterpret_cast<NativeHandle>(big_icon);
        *small = reinterpret_cast<NativeHandle>(small_icon);
        return n == UINT_MAX ? 0 : n;
    }
};

std::wstring executable_path() {
    wchar_t buf[MAX_PATH * 4] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return std::wstring(buf, n);
}

// Kept for the window's lifetime: the taskbar shows these icons.
std::optional<WindowIconHandles> g_window_icons;

}  // namespace

void apply_borderless_window_style(QWidget& window, std::optional<QSize> client, bool mini_mode) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const bool visible = window.isVisible();
        window.setWindowFlag(Qt::FramelessWindowHint, false);
        if (visible) window.show();
    }
    const auto id = static_cast<NativeHandle>(window.winId());  // creates the native window
    RealWin32Calls calls;
    std::optional<ClientSize> size;
    // The ratio of the screen the native window is on, known once it exists.
    if (client) size = ClientSize{client->width(), client->height(), window.devicePixelRatio()};
    apply_win32_borderless_style(calls, id, size, mini_mode, executable_path(), g_window_icons);
}

void set_windows_toolwindow(QWidget& window, bool on) {
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    LONG ex = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
    ex = on ? (ex | WS_EX_TOOLWINDOW) : (ex & ~WS_EX_TOOLWINDOW);
    ::SetWindowLongW(hwnd, GWL_EXSTYLE, ex);  // a failure leaves the attribute as it was
}

}  // namespace torvane
