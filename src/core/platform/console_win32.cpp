// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/platform/console.hpp"

namespace torvane {

void clear_console() {
    // A GUI program started from the desktop has no console: cmd.exe would open a console
    // window of its own just to clear it.
    if (GetConsoleWindow() == nullptr) return;
    // cmd.exe from the system folder, never one found on the search path.
    wchar_t system_dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    const std::wstring cmd = std::wstring(system_dir, n) + L"\\cmd.exe";
    std::wstring command_line = L"cmd.exe /c cls";

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(cmd.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// A closed pipe gives a write error on Windows; there is no signal to turn off.
void ignore_broken_pipe_signal() {}

void attach_parent_console() {
    // Output already redirected by the caller (a file, a pipe) is kept as it is.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // The C runtime's streams were set up before the console existed.
    if (std::freopen("CONOUT$", "w", stdout) == nullptr) return;
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace torvane
