// SPDX-License-Identifier: MIT
// A file opened with no sharing at all: while one program holds it open, every other open
// fails with a sharing violation. Windows closes the handles of a process that ends, so
// the lock goes with the program.

#include <windows.h>

#include <system_error>

#include "app/panel_choice/panel_lock.hpp"
#include "core/errors.hpp"
#include "core/regular_file.hpp"

namespace torvane::lock_file {

namespace fs = std::filesystem;

// Windows has no runtime folder of a session alone; the panel is open to every user
// logged in, so their programs meet in one folder.
fs::path system_folder() {
    // ProgramData is shared by all users, who may create files in folders made there.
    wchar_t buf[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ProgramData", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return fs::path(buf) / L"Torvane" / L"locks";
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return (ec ? fs::path(L"C:\\Windows\\Temp") : temp) / L"torvane-locks";
}

void prepare_system_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw IoError("cannot create the lock folder '" + folder.string() + "': " + ec.message());
}

std::optional<std::intptr_t> take(const fs::path& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return std::nullopt;
        // A folder in the file's place is refused as "access denied": say what it is.
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(file, ec);
        if (!ec && fs::exists(st) && !fs::is_regular_file(st))
            throw not_a_regular_file_error(file, st.type(), "lock file");
        throw IoError("cannot open the lock file '" + file.string() + "': " +
                      std::system_category().message(static_cast<int>(error)));
    }
    return reinterpret_cast<std::intptr_t>(h);
}

void release(std::intptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

}  // namespace torvane::lock_file
