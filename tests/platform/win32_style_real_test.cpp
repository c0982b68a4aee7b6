// SPDX-License-Identifier: MIT
// The borderless styling with the real user32/shell32 calls on a real top-level window.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/win32_borderless_style.hpp"
#include "gui/win32_window_calls.hpp"
#include "log_capture.hpp"

namespace torvane::testing {
namespace {

// Each test gets a fresh real top-level window, shown without taking focus, that starts with a
// caption, a thick frame and the tool-window extended style, so the styling has real bits to clear
// and swap.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TorvaneStyleTest";
        ::RegisterClassW(&wc);
        // WS_EX_TOOLWINDOW is set on purpose: the first test checks that the styling replaces it
        // with WS_EX_APPWINDOW, so the window gets a taskbar button.
        hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"TorvaneStyleTest", L"style test", WS_OVERLAPPEDWINDOW, 100, 100,
                                 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
        // An ASSERT in SetUp ends the test with hwnd still null, so TearDown then has nothing to
        // destroy.
        ASSERT_NE(hwnd, nullptr) << "CreateWindowExW failed: " << ::GetLastError();
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    void TearDown() override {
        if (hwnd != nullptr) ::DestroyWindow(hwnd);
    }
    NativeHandle id() const { return reinterpret_cast<NativeHandle>(hwnd); }

    HWND hwnd = nullptr;
    // Starts empty and is passed by reference to the styling, with status, for every call.
    std::optional<WindowIconHandles> icons;
    StatusLog status;
};

// Mini mode (true): with caption and frame cleared, the whole window rectangle itself must come
// out as the requested 160 by 52.
TEST_F(RealWindow, FrameStylesGoTaskbarButtonStaysMiniSizeIsTheClientSize) {
    LogCapture log(status);
    apply_win32_borderless_style(real_win32_window_calls(), id(), ClientSize{160, 52}, true, current_executable_path(),
                                 icons, status);
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    const LONG ex = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(ex & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(ex & WS_EX_TOOLWINDOW, 0);
    RECT r{};
    ASSERT_TRUE(::GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.right - r.left, 160);
    EXPECT_EQ(r.bottom - r.top, 52);
    EXPECT_FALSE(log.contains("could not set Windows borderless style"));
}

// Full mode (false) is checked on the client rectangle, not the window rectangle, since the
// requested size is the area inside the window.
TEST_F(RealWindow, FullModeGivesTheRequestedClientArea) {
    LogCapture log(status);
    apply_win32_borderless_style(real_win32_window_calls(), id(), ClientSize{460, 365}, false,
                                 current_executable_path(), icons, status);
    RECT c{};
    ASSERT_TRUE(::GetClientRect(hwnd, &c));
    EXPECT_EQ(c.right - c.left, 460);
    EXPECT_EQ(c.bottom - c.top, 365);
    EXPECT_FALSE(log.contains("could not set Windows borderless style"));
}

// Destroying the window first makes the calls on its stale handle fail, so the styling must stop
// and report the failure on one line.
TEST_F(RealWindow, AFailingCallEndsTheStylingWithTheDebugLine) {
    LogCapture log(status, true);
    ::DestroyWindow(hwnd);
    const HWND gone = hwnd;
    // The stale value is kept in gone and hwnd is cleared, so TearDown does not destroy the window
    // a second time.
    hwnd = nullptr;
    apply_win32_borderless_style(real_win32_window_calls(), reinterpret_cast<NativeHandle>(gone), ClientSize{160, 52},
                                 true, current_executable_path(), icons, status);
    EXPECT_TRUE(log.contains("[GUI] could not set Windows borderless style: "));
}

}  // namespace
}  // namespace torvane::testing
