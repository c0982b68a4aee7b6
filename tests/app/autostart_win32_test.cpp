// SPDX-License-Identifier: MIT
// The per-user Run key, written for real and read back (under Wine in the Windows check).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/autostart/autostart.hpp"

namespace torvane::testing {
namespace {

std::wstring run_value(const std::wstring& name) {
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    const LONG rc = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                 name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size);
    return rc == ERROR_SUCCESS ? std::wstring(buffer) : std::wstring(L"<none>");
}

TEST(RunKeyAutoStart, TheValueHoldsTheQuotedCommandLineAndGoesWhenSwitchedOff) {
    const std::string key = settings_file_key("C:\\Cockpit\\captain.ini");
    // Each byte of the key becomes one wide character of the value name.
    const std::wstring name = L"Torvane Bridge " + std::wstring(key.begin(), key.end());
    const auto autostart = make_autostart({L"C:\\Program Files\\Torvane\\torvane.exe", "C:\\Cockpit\\captain.ini"});
    // Switching off first clears any value left by an earlier run of the test.
    autostart->set_enabled(false);
    EXPECT_FALSE(autostart->enabled());
    autostart->set_enabled(true);
    EXPECT_TRUE(autostart->enabled());
    // Each of the three arguments is quoted on its own, including --settings.
    EXPECT_EQ(run_value(name),
              L"\"C:\\Program Files\\Torvane\\torvane.exe\" \"--settings\" \"C:\\Cockpit\\captain.ini\"");
    autostart->set_enabled(false);
    EXPECT_FALSE(autostart->enabled());
    EXPECT_EQ(run_value(name), L"<none>");
}

}  // namespace
}  // namespace torvane::testing
