// SPDX-License-Identifier: MIT
// FILE_FLAG_OPEN_REPARSE_POINT opens a link (or any other reparse point) itself rather than
// what it points at, so it is seen and refused; a pipe or a device is no disk file and is
// refused too. Opening a busy pipe fails at once on Windows: no open here waits.

#include <windows.h>

#include <string>
#include <system_error>

#include "app/log_file/log_file_handle.hpp"
#include "core/errors.hpp"
#include "core/regular_file.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PURPOSE = "log file";

std::string system_text(DWORD error) { return std::system_category().message(static_cast<int>(error)); }

// A folder in the file's place is refused as "access denied": say what it is.
[[noreturn]] void raise_open_failure(const fs::path& path, DWORD error) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) throw not_a_regular_file_error(path, st.type(), PURPOSE);
    throw IoError("cannot open '" + path.string() + "': " + system_text(error));
}

}  // namespace

void LogFileHandle::open(const fs::path& path) {
    close();
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) raise_open_failure(path, GetLastError());
    // What was opened, not what the name showed a moment before.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk_file = GetFileType(h) == FILE_TYPE_DISK;
    if (!disk_file || !GetFileInformationByHandle(h, &info)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        if (!disk_file) throw not_a_regular_file_error(path, fs::file_type::unknown, PURPOSE);
        throw IoError("cannot open '" + path.string() + "': " + system_text(error));
    }
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        throw not_a_regular_file_error(path,
                                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? fs::file_type::directory
                                                                                          : fs::file_type::symlink,
                                       PURPOSE);
    }
    path_ = path;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    size_at_open_ = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

void LogFileHandle::append(std::string_view bytes) {
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            throw IoError("cannot write '" + path_.string() + "': " + system_text(error ? error : ERROR_DISK_FULL));
        }
        bytes.remove_prefix(written);
    }
}

void LogFileHandle::close() {
    if (handle_ == CLOSED) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = CLOSED;
}

}  // namespace torvane
