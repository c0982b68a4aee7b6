// SPDX-License-Identifier: MIT
#include "app/log_file.hpp"

#include <cerrno>
#include <system_error>

#include "core/errors.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

// errno 0 means the stream failed without the system giving a reason; that case is called "unknown
// error" instead of the message for 0.
std::string system_text(int error) {
    return error ? std::generic_category().message(error) : std::string("unknown error");
}

}  // namespace

// The number goes after the whole name and keeps the extension: "a.log" with 3 gives "a.log.3".
fs::path rotated_log_file(const fs::path& path, int n) {
    fs::path older = path;
    older += "." + std::to_string(n);
    return older;
}

LogFile::LogFile(fs::path path, Stamp stamp, std::uintmax_t rotate_bytes)
    : path_(std::move(path)), stamp_(std::move(stamp)), rotate_bytes_(rotate_bytes) {}

void LogFile::open() {
    // Closed and cleared first, so a stream left in a failed state can open again; errno is zeroed
    // so that the message names this open's failure.
    out_.close();
    out_.clear();
    errno = 0;
    out_.open(path_, std::ios::app | std::ios::binary);
    if (!out_) throw IoError("cannot open '" + path_.string() + "': " + system_text(errno));
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    // size_ starts from what is already on disk, so earlier runs count toward the rotation limit;
    // an unknown size counts as 0.
    size_ = ec ? 0 : size;
}

void LogFile::start() {
    MutexLock lk(lock_);
    open();
}

void LogFile::rotate() {
    out_.close();
    std::error_code ec;
    // The oldest kept file goes first, then each ".n" moves to ".n+1" from the top down, so no
    // move lands on a file that has not moved yet.
    fs::remove(rotated_log_file(path_, LOG_FILE_KEPT_OLD), ec);
    for (int n = LOG_FILE_KEPT_OLD - 1; n >= 1; --n) {
        if (fs::exists(rotated_log_file(path_, n), ec))
            fs::rename(rotated_log_file(path_, n), rotated_log_file(path_, n + 1), ec);
    }
    // A file that cannot be moved aside is written on: a log too long beats no log.
    fs::rename(path_, rotated_log_file(path_, 1), ec);
    open();
}

void LogFile::write(std::string_view message) {
    // Every line gets the stamp: "a\nb" becomes "S a\nS b\n", and a trailing newline adds a last
    // stamped empty line.
    std::string lines;
    const std::string stamp = stamp_();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = message.find('\n', start);
        lines += stamp;
        lines += ' ';
        lines += message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        lines += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    MutexLock lk(lock_);
    // A stream that failed or was closed is reopened before each write.
    if (!out_.is_open() || !out_) open();
    // An empty file never rotates, so one message larger than the limit is still written; rotation
    // comes before the write that would pass the limit.
    if (size_ > 0 && size_ + lines.size() > rotate_bytes_) rotate();
    errno = 0;
    out_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    out_.flush();
    if (!out_) {
        const int error = errno;
        out_.close();
        throw IoError("cannot write '" + path_.string() + "': " + system_text(error));
    }
    // Counted only after a successful write and flush.
    size_ += lines.size();
}

}  // namespace torvane
