// SPDX-License-Identifier: MIT
// The real user32/shell32 calls of the borderless styling.
#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <iterator>
#include <string>

#include "core/errors.hpp"
#include "gui/win32_window_calls.hpp"

namespace torvane {

namespace {

// The error code is read first, before other calls can change it. The zeroed buffer leaves the
// text empty if FormatMessageA finds no message.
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
    // A failure throws IoError, so this returns true only on success.
    bool SetWindowPos(NativeHandle hwnd, NativeHandle after, int x, int y, int cx, int cy, unsigned flags) override {
        if (!::SetWindowPos(as_hwnd(hwnd), as_hwnd(after), x, y, cx, cy, flags))
            throw IoError(last_error_text("SetWindowPos"));
        return true;
    }
    bool GetClientRect(NativeHandle hwnd, NativeRect& rect) override {
        RECT r{};
        // A failure returns false rather than throwing, so the caller skips resizing.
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
        // UINT_MAX is reported as 0, so the caller sets no icons.
        return n == UINT_MAX ? 0 : n;
    }
};

}  // namespace

// A function-local static: one instance is built on first use and shared by every caller.
Win32WindowCalls& real_win32_window_calls() {
    static RealWin32Calls calls;
    return calls;
}

std::wstring current_executable_path() {
    wchar_t buf[MAX_PATH * 4] = {};
    // The string takes exactly the n characters written. If the call fails, n is 0 and the result
    // is empty.
    const DWORD n = ::GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return std::wstring(buf, n);
}

}  // namespace torvane
