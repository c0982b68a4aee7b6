// SPDX-License-Identifier: MIT
// The Windows borderless styling against a recording stand-in for user32/shell32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "gui/win32_borderless_style.hpp"
#include "log_capture.hpp"

namespace torvane::testing {
namespace {

// Stands in for the window calls. Each call appends its name and its arguments to calls, with
// handles printed as decimal numbers, and returns values the test set beforehand, so a test can
// compare the exact order of calls against a list of strings.
class RecordingCalls : public Win32WindowCalls {
public:
    NativeHandle GetParent(NativeHandle hwnd) override {
        record("GetParent", hwnd);
        return parent;
    }
    long GetWindowLongW(NativeHandle hwnd, int index) override {
        record("GetWindowLongW", hwnd, index);
        // std::map's operator[] inserts 0 for an index not seeded in longs, so an unexpected index
        // reads as an empty style rather than failing.
        return longs[index];
    }
    long SetWindowLongW(NativeHandle hwnd, int index, long value) override {
        record("SetWindowLongW", hwnd, index, value);
        // Throws before longs is touched, so the stored style stays as it was. The message
        // reappears inside the debug line checked by the failure test.
        if (fail_set_window_long) throw IoError("SetWindowLongW failed: 5 Access is denied.");
        // Returns the value from before the write and keeps the new one, so a later GetWindowLongW
        // on the same index sees it.
        const long old = longs[index];
        longs[index] = value;
        return old;
    }
    bool SetWindowPos(NativeHandle hwnd, NativeHandle after, int x, int y, int cx, int cy, unsigned flags) override {
        record("SetWindowPos", hwnd, after, x, y, cx, cy, flags);
        return true;
    }
    bool GetClientRect(NativeHandle hwnd, NativeRect& rect) override {
        record("GetClientRect", hwnd);
        rect = client;
        return rects_ok;
    }
    bool GetWindowRect(NativeHandle hwnd, NativeRect& rect) override {
        record("GetWindowRect", hwnd);
        rect = window;
        return rects_ok;
    }
    std::intptr_t SendMessageW(NativeHandle hwnd, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override {
        record("SendMessageW", hwnd, msg, wparam, lparam);
        return 0;
    }
    unsigned ExtractIconExW(const std::wstring& file, int index, NativeHandle* large, NativeHandle* small,
                            unsigned icons) override {
        // Only the path's length is recorded, which is enough to show that the whole path was
        // passed: 16 for the full-mode path, 5 for "t.exe".
        record("ExtractIconExW", long(file.size()), index, icons);
        *large = large_icon;
        *small = small_icon;
        // An icon_count of 0 stands for no icons found. The styling then sends no icon messages
        // and leaves the optional empty.
        return icon_count;
    }

    // The fold expression writes each argument after a single space, in call order.
    template <class... A>
    void record(const char* name, A... args) {
        std::ostringstream s;
        s << name;
        ((s << ' ' << args), ...);
        calls.push_back(s.str());
    }

    std::vector<std::string> calls;
    // The starting style values that the styling reads back and masks. The expected SetWindowLongW
    // lines in the tests are computed from them.
    std::map<int, long> longs{{GWL_STYLE_INDEX, 0x16CF0000}, {GWL_EXSTYLE_INDEX, 0x00000180}};
    // A parent of 0 leaves the styling on the handle it was given, shown as 1792 in the expected
    // calls. Any other value is styled instead, as the mini test shows with 2304.
    NativeHandle parent = 0;
    NativeRect client{0, 0, 480, 370};
    NativeRect window{100, 100, 600, 500};
    // When false, both rect calls report failure, which must suppress the resize.
    bool rects_ok = true;
    bool fail_set_window_long = false;
    NativeHandle large_icon = 0x51, small_icon = 0x52;
    unsigned icon_count = 2;
};

TEST(Win32BorderlessStyle, FullModeStripsTheFrameAndKeepsTheClientSize) {
    RecordingCalls calls;
    StatusLog status;
    std::optional<WindowIconHandles> icons;
    // The handle 0x700 is recorded as 1792 in every call below.
    apply_win32_borderless_style(calls, 0x700, ClientSize{460, 365}, false, L"C:\\t\\torvane.exe", icons, status);
    // The expected style is the starting one with five bits cleared. The extended style below
    // loses one bit and gains another.
    const long style = 0x16CF0000 & ~(0x00C00000 | 0x00040000 | 0x00080000 | 0x00020000 | 0x00010000);
    const std::vector<std::string> expected = {
        "GetParent 1792",
        "GetWindowLongW 1792 -16",
        "SetWindowLongW 1792 -16 " + std::to_string(style),
        "GetWindowLongW 1792 -20",
        "SetWindowLongW 1792 -20 " + std::to_string((0x180 & ~0x80) | 0x40000),
        "SetWindowPos 1792 0 0 0 0 0 55",  // NOMOVE|NOSIZE|NOZORDER|NOACTIVATE|FRAMECHANGED
        "GetClientRect 1792",
        "GetWindowRect 1792",
        // Window 500x400 around a 480x370 client: 20 and 30 pixels of frame stay.
        "SetWindowPos 1792 0 0 0 480 395 22",  // NOMOVE|NOZORDER|NOACTIVATE
        "ExtractIconExW 16 0 1",  // the executable path handed through whole
        "SendMessageW 1792 128 1 81",
        "SendMessageW 1792 128 0 82",
    };
    // The requested client of 460x365 plus the measured frame of 20 by 30 gives the 480x395 asked
    // of SetWindowPos. The icons then go out large first (wparam 1, handle 81 = 0x51) and small
    // second (wparam 0, handle 82 = 0x52).
    EXPECT_EQ(calls.calls, expected);
    ASSERT_TRUE(icons);
    EXPECT_EQ(icons->large, 0x51);
    EXPECT_EQ(icons->small, 0x52);
}

TEST(Win32BorderlessStyle, MiniModeTakesTheClientSizeAsTheWindowSizeAndUsesTheParent) {
    RecordingCalls calls;
    StatusLog status;
    calls.parent = 0x900;
    calls.icon_count = 0;
    std::optional<WindowIconHandles> icons;
    apply_win32_borderless_style(calls, 0x700, ClientSize{160, 52}, true, L"t.exe", icons, status);
    EXPECT_EQ(calls.calls[1], "GetWindowLongW 2304 -16");
    // In mini mode the client size 160x52 is asked as the window size, with no frame added, even
    // though the recorded rects differ by 20 by 30.
    EXPECT_NE(std::find(calls.calls.begin(), calls.calls.end(), "SetWindowPos 2304 0 0 0 160 52 22"), calls.calls.end());
    EXPECT_EQ(calls.calls.back(), "ExtractIconExW 5 0 1");  // no icons found: none sent
    EXPECT_FALSE(icons);
}

// Display scaling: Qt's sizes are device-independent, GetClientRect and GetWindowRect are
// physical pixels. At 125 % and 150 % the window must be sized in physical pixels, or the
// mini window is cut off.
TEST(Win32BorderlessStyle, ClientSizeIsScaledByTheDevicePixelRatio) {
    struct Case {
        double ratio;
        bool mini;
        int frame_w, frame_h;  // what the system still draws around the client area
        int width, height;     // the window size asked for
    };
    // Example: full mode at 1.25 with a 20x49 frame gives 460*1.25 = 575 and 365*1.25 = 456.25,
    // rounded to 456; adding the frame gives 595x505.
    const Case cases[] = {
        {1.0, true, 0, 0, 160, 52},
        {1.25, true, 0, 0, 200, 65},
        {1.5, true, 0, 0, 240, 78},
        {1.0, false, 0, 0, 460, 365},
        {1.25, false, 0, 0, 575, 456},  // 456.25
        {1.5, false, 0, 0, 690, 548},   // 547.5 rounds up, as Qt rounds
        {1.0, false, 16, 39, 476, 404},
        {1.25, false, 20, 49, 595, 505},
        {1.5, false, 24, 59, 714, 607},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ratio << (c.mini ? " mini" : " full") << " frame " << c.frame_w);
        RecordingCalls calls;
        StatusLog status;
        // The window as it stands, in physical pixels: a client area of another size with the
        // frame around it, somewhere on the screen.
        const long cw = std::lround(300 * c.ratio), ch = std::lround(200 * c.ratio);
        // The current client, 300x200 scaled, differs from the target, so only the scaled target
        // plus the measured frame yields the expected size.
        calls.client = NativeRect{0, 0, cw, ch};
        // The window sits at a negative x. Its position does not enter the size, and the resize
        // keeps NOMOVE (flags 22).
        calls.window = NativeRect{-50, 70, -50 + cw + c.frame_w, 70 + ch + c.frame_h};
        std::optional<WindowIconHandles> icons;
        const ClientSize size = c.mini ? ClientSize{160, 52, c.ratio} : ClientSize{460, 365, c.ratio};
        apply_win32_borderless_style(calls, 0x700, size, c.mini, L"t.exe", icons, status);
        const std::string expected =
            "SetWindowPos 1792 0 0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) + " 22";
        EXPECT_NE(std::find(calls.calls.begin(), calls.calls.end(), expected), calls.calls.end())
            << ::testing::PrintToString(calls.calls);
    }
}

// 160*1.75 = 280 and 52*1.75 = 91 exactly, while 365*1.5 = 547.5 rounds to 548.
TEST(Win32BorderlessStyle, PhysicalClientSizeRoundsToTheNearestPixel) {
    EXPECT_EQ(physical_client_size({160, 52, 1.75}).width, 280);
    EXPECT_EQ(physical_client_size({160, 52, 1.75}).height, 91);
    EXPECT_EQ(physical_client_size({365, 365, 1.5}).height, 548);
    EXPECT_EQ(physical_client_size({460, 365, 0.0}).width, 460);  // no ratio known: taken as 1
}

// Both a missing size and failing rect calls leave the window size alone, yet the frame change is
// still applied.
TEST(Win32BorderlessStyle, NoResizeWithoutAClientSizeOrWhenTheRectsFail) {
    for (bool with_size : {false, true}) {
        RecordingCalls calls;
        StatusLog status;
        calls.rects_ok = false;
        std::optional<WindowIconHandles> icons;
        std::optional<ClientSize> size;
        if (with_size) size = ClientSize{460, 365};
        apply_win32_borderless_style(calls, 0x700, size, false, L"t.exe", icons, status);
        int set_pos = 0;
        for (const auto& c : calls.calls) set_pos += c.starts_with("SetWindowPos");
        EXPECT_EQ(set_pos, 1) << with_size;  // only the frame change
    }
}

TEST(Win32BorderlessStyle, FailureEndsTheStylingWithADebugLine) {
    StatusLog status;
    LogCapture capture(status, true);
    RecordingCalls calls;
    calls.fail_set_window_long = true;
    std::optional<WindowIconHandles> icons;
    apply_win32_borderless_style(calls, 0x700, ClientSize{460, 365}, false, L"t.exe", icons, status);
    // The failure at the first SetWindowLongW stops every later step, including the icon
    // extraction, so icons stays empty.
    EXPECT_EQ(calls.calls.back().rfind("SetWindowLongW", 0), 0u);  // nothing after the failing call
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "[GUI] could not set Windows borderless style: IOError: SetWindowLongW failed: 5 "
                                   "Access is denied."}));
    EXPECT_FALSE(icons);
}

}  // namespace
}  // namespace torvane::testing
