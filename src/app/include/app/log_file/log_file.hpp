// SPDX-License-Identifier: MIT
#pragma once
// The log file a pilot attaches to a problem report: every line of the status log with the
// local time, kept small by rotation (at 1 MiB the file becomes "<name>.1", the older ones
// move up to "<name>.3", and the oldest is dropped). Called from any thread: the status
// log's sink calls write under the status log's lock; `lock_` guards every field below it.
//
// The limit holds even when the file cannot be moved aside (a folder at "<name>.1", a
// folder without the right to rename in it): the file stays at its limit, the lines that
// would pass it are left out, and the move is tried again LOG_FILE_ROTATE_RETRY_SECONDS
// later, not at every line. Lines left out for any reason (that, a full disk, a file that
// cannot be opened) are counted, and the first line written again says how many are
// missing there.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/log_file/log_file_handle.hpp"
#include "core/clock.hpp"
#include "core/platform/local_time.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

inline constexpr std::uintmax_t LOG_FILE_ROTATE_BYTES = 1024 * 1024;
inline constexpr int LOG_FILE_KEPT_OLD = 3;
inline constexpr double LOG_FILE_ROTATE_RETRY_SECONDS = 60.0;

// "2026-12-17 07:45:12.345": a local time to the millisecond.
std::string format_time_stamp(const LocalTime& t);
// The local wall clock now, as format_time_stamp writes it.
std::string local_time_stamp();

class LogFile {
public:
    using Stamp = std::function<std::string()>;

    // Nothing is opened yet; the first write opens (and makes) the file. `clock` times the
    // pauses between tries of a rotation that failed.
    // rotate_bytes: the size the file rotates at (LOG_FILE_ROTATE_BYTES in the program).
    LogFile(std::filesystem::path path, Stamp stamp, std::uintmax_t rotate_bytes, TimerClock& clock);

    // Opens (and makes) the file now, so that a file that cannot be written is known at
    // start. Throws IoError (see LogFileHandle::open).
    void start() EXCLUDES(lock_);

    // Appends each line of `message` as "{stamp} {line}". Rotates first when the file has
    // reached the size limit. Throws IoError when the file cannot be opened, written or
    // moved aside at its limit: the message is then left out (and counted), and the next
    // write tries again from a fresh open (a failed move: once its pause is over).
    void write(std::string_view message) EXCLUDES(lock_);

    const std::filesystem::path& path() const { return path_; }

private:
    void rotate() REQUIRES(lock_);
    void open() REQUIRES(lock_);
    void append(std::string_view message) REQUIRES(lock_);

    const std::filesystem::path path_;
    const Stamp stamp_;
    const std::uintmax_t rotate_bytes_;
    TimerClock& clock_;
    Mutex lock_;
    LogFileHandle file_ GUARDED_BY(lock_);
    std::uintmax_t size_ GUARDED_BY(lock_) = 0;
    // Lines of the log that never reached the file since it was last written.
    std::uintmax_t missing_lines_ GUARDED_BY(lock_) = 0;
    // While the file cannot be moved aside: why, and when to try again.
    std::string rotate_failure_ GUARDED_BY(lock_);
    std::optional<double> rotate_again_at_ GUARDED_BY(lock_);
};

// "<name>.<n>": the n-th older file of a log file.
std::filesystem::path rotated_log_file(const std::filesystem::path& path, int n);

}  // namespace torvane
