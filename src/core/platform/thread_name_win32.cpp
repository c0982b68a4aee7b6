// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>
#include <string_view>

namespace torvane::detail {

namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// SetThreadDescription exists from Windows 10 1607 on; looked up at run time so that the
// program still starts (unnamed threads) where kernel32 lacks it.
SetThreadDescriptionFn set_thread_description() {
    static const SetThreadDescriptionFn fn = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC p = kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(p));
    }();
    return fn;
}

}  // namespace

void set_os_thread_name(std::string_view name) {
    const SetThreadDescriptionFn fn = set_thread_description();
    if (fn == nullptr) return;
    std::wstring wide(name.begin(), name.end());
    fn(GetCurrentThread(), wide.c_str());
}

}  // namespace torvane::detail
