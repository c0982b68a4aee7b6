// SPDX-License-Identifier: MIT
#include "app/log_file/log_file.hpp"

#include <algorithm>
#include <system_error>

#include "core/errors.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

// The count grows by the number of stamped lines: "a\nb" adds 2, and "a\n" adds 2 because of its
// trailing empty line.
std::string stamped_lines(std::string_view message, const std::string& stamp, std::uintmax_t& count) {
    std::string lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = message.find('\n', start);
        lines += stamp;
        lines += ' ';
        lines += message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        lines += '\n';
        ++count;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// Put before the next lines that get written, so the file shows where and how many lines it lacks.
std::string missing_note(std::uintmax_t missing) {
    return "[CONFIG] " + std::to_string(missing) + (missing == 1 ? " line" : " lines") +
           " of the log are missing here: the log file could not be written";
}

}  // namespace

fs::path rotated_log_file(const fs::path& path, int n) {
    fs::path older = path;
    older += "." + std::to_string(n);
    return older;
}

LogFile::LogFile(fs::path path, Stamp stamp, std::uintmax_t rotate_bytes, TimerClock& clock)
    : path_(std::move(path)), stamp_(std::move(stamp)), rotate_bytes_(rotate_bytes), clock_(clock) {}

void LogFile::open() {
    // The size comes from the opened handle, not from the name, and is the base for the rotation
    // limit.
    file_.open(path_);
    size_ = file_.size_at_open();
}

void LogFile::start() {
    MutexLock lk(lock_);
    open();
}

void LogFile::rotate() {
    // Closed before the moves: Windows moves no file that is open.
    file_.close();
    std::error_code ec;
    fs::remove(rotated_log_file(path_, LOG_FILE_KEPT_OLD), ec);
    for (int n = LOG_FILE_KEPT_OLD - 1; n >= 1; --n) {
        // symlink_status, so that a link at ".n", even a dangling one, still counts as present and
        // is moved along.
        if (fs::exists(fs::symlink_status(rotated_log_file(path_, n), ec)))
            fs::rename(rotated_log_file(path_, n), rotated_log_file(path_, n + 1), ec);
    }
    // Cleared so that only the main file's rename decides what follows.
    ec.clear();
    fs::rename(path_, rotated_log_file(path_, 1), ec);
    // Gone from under us (its folder removed): the next file starts afresh all the same.
    std::error_code gone;
    // The file is still there but could not move: no new attempt is made until the retry time, and
    // each write until then fails with this text.
    if (ec && fs::exists(fs::symlink_status(path_, gone))) {
        // Written on, the file would pass the limit at every line: it stays as it is.
        rotate_again_at_ = clock_.now() + LOG_FILE_ROTATE_RETRY_SECONDS;
        rotate_failure_ = "cannot move '" + path_.string() + "' aside to '" + rotated_log_file(path_, 1).string() +
                          "': " + ec.message() + "; it stays at its limit and the log's lines are left out of it";
        throw IoError(rotate_failure_);
    }
    // A rotation that succeeded, or a file that vanished, clears any pending retry time.
    rotate_again_at_.reset();
    open();
}

void LogFile::append(std::string_view lines) {
    if (!file_.is_open()) open();
    if (size_ > 0 && size_ + lines.size() > rotate_bytes_) {
        // Within the retry time after a failed move, the write fails at once instead of trying
        // every rename again.
        if (rotate_again_at_ && clock_.now() < *rotate_again_at_) throw IoError(rotate_failure_);
        rotate();
    }
    try {
        file_.append(lines);
    } catch (const IoError&) {
        // Reopened at the next write: the name may by then be a file that can be written.
        file_.close();
        throw;
    }
    // Grows only after the bytes are all written.
    size_ += lines.size();
}

void LogFile::write(std::string_view message) {
    std::uintmax_t count = 0;
    const std::string stamp = stamp_();
    std::string lines = stamped_lines(message, stamp, count);
    MutexLock lk(lock_);
    try {
        // Lines lost earlier are reported first, under the same stamp and in the same append, so
        // the note and the new lines succeed or fail together.
        if (missing_lines_ > 0) {
            std::uintmax_t note_count = 0;
            lines = stamped_lines(missing_note(missing_lines_), stamp, note_count) + lines;
        }
        append(lines);
        // Reset only once the note has been written.
        missing_lines_ = 0;
    } catch (...) {
        // Only the message's own lines are added, never the note's: 2 lost, then 3 more, gives a
        // note for 5.
        missing_lines_ += count;
        throw;
    }
}

}  // namespace torvane
