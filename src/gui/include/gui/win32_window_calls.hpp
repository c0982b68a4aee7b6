// SPDX-License-Identifier: MIT
#pragma once
// The real user32/shell32 calls behind Win32WindowCalls, and the program's own file (whose
// icons the window shows). Windows only (win32_window_calls_win32.cpp); no Qt, so the
// styling runs with its real calls in tests without the window.

#include <string>

#include "gui/win32_borderless_style.hpp"

namespace torvane {

Win32WindowCalls& real_win32_window_calls();
std::wstring current_executable_path();

}  // namespace torvane
