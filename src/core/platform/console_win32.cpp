#include <windows.h>

#include <string>

#include "core/platform/console.hpp"

namespace torvane {

void clear_console() {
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

}  // namespace torvane
