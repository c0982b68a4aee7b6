// SPDX-License-Identifier: MIT
#pragma once
// The log file's open file, opened the way every file the program is given by name is: a
// link in the file's place is not followed, a FIFO is never waited on, and what was opened
// is checked to be a regular file (one file per system: log_file_handle_posix.cpp,
// log_file_handle_win32.cpp). One owner; not shared between threads.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace torvane {

class LogFileHandle {
public:
    LogFileHandle() = default;
    LogFileHandle(const LogFileHandle&) = delete;
    LogFileHandle& operator=(const LogFileHandle&) = delete;
    ~LogFileHandle() { close(); }

    // Opens `path` for appending, making it when missing. Closes what was open first.
    // Throws IoError: not_a_regular_file_error for a link, a FIFO, a folder or a device in
    // the file's place, else "cannot open '{path}': {reason}".
    void open(const std::filesystem::path& path);
    bool is_open() const { return handle_ != CLOSED; }
    // The file's size when it was opened.
    std::uintmax_t size_at_open() const { return size_at_open_; }
    // Appends all of `bytes`. Throws IoError "cannot write '{path}': {reason}".
    void append(std::string_view bytes);
    void close();

private:
    static constexpr std::intptr_t CLOSED = -1;
    std::filesystem::path path_;
    std::intptr_t handle_ = CLOSED;
    std::uintmax_t size_at_open_ = 0;
};

}  // namespace torvane
