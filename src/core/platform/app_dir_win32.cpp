// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>
#include <system_error>

#include "core/settings.hpp"

namespace torvane {

// A result equal to the buffer size means the name was cut, so the buffer doubles from MAX_PATH
// until the name fits; a zero result means failure, and the current folder is used.
std::filesystem::path get_app_dir() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            std::error_code ec;
            return std::filesystem::current_path(ec);
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);  // the name was cut; try a larger buffer
    }
}

}  // namespace torvane
