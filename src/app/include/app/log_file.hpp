// SPDX-License-Identifier: MIT
#pragma once
// The log file a pilot attaches to a problem report: every line of the status log with the
// local time, kept small by rotation (at 1 MiB the file becomes "<name>.1", the older ones
// move up to "<name>.3", and the oldest is dropped). Called from any thread: the status
// log's sink calls write under the status log's lock; `lock_` guards every field below it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "core/thread_annotations.hpp"

namespace torvane {

inline constexpr std::uintmax_t LOG_FILE_ROTATE_BYTES = 1024 * 1024;
inline constexpr int LOG_FILE_KEPT_OLD = 3;

// "2026-12-17 07:45:12.345": the local wall clock to the millisecond (one file per system:
// log_time_stamp_posix.cpp, log_time_stamp_win32.cpp).
std::string local_time_stamp();

class LogFile {
public:
    using Stamp = std::function<std::string()>;

    // Nothing is opened yet; the first write opens (and makes) the file.
    explicit LogFile(std::filesystem::path path, Stamp stamp = local_time_stamp,
                     std::uintmax_t rotate_bytes = LOG_FILE_ROTATE_BYTES);

    // Opens (and makes) the file now, so that a file that cannot be written is known at
    // start. Throws IoError.
    void start() EXCLUDES(lock_);

    // Appends each line of `message` as "{stamp} {line}". Rotates first when the file has
    // reached the size limit. Throws IoError when the file cannot be opened or written; the
    // next write tries again from a fresh open.
    void write(std::string_view message) EXCLUDES(lock_);

    const std::filesystem::path& path() const { return path_; }

private:
    void rotate() REQUIRES(lock_);
    void open() REQUIRES(lock_);

    const std::filesystem::path path_;
    const Stamp stamp_;
    const std::uintmax_t rotate_bytes_;
    Mutex lock_;
    std::ofstream out_ GUARDED_BY(lock_);
    std::uintmax_t size_ GUARDED_BY(lock_) = 0;
};

// "<name>.<n>": the n-th older file of a log file.
std::filesystem::path rotated_log_file(const std::filesystem::path& path, int n);

}  // namespace torvane
