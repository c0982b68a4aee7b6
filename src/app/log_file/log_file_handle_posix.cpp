// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/log_file/log_file_handle.hpp"
#include "core/errors.hpp"
#include "core/platform/posix_file_type.hpp"
#include "core/regular_file.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PURPOSE = "log file";

std::string system_text(int error) { return error ? std::strerror(error) : "unknown error"; }

// A link or a FIFO in the file's place is named as such rather than by the system's ELOOP
// or ENXIO.
[[noreturn]] void raise_open_failure(const fs::path& path, int error) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw not_a_regular_file_error(path, posix_file_type(st.st_mode), PURPOSE);
    throw IoError("cannot open '" + path.string() + "': " + system_text(error));
}

}  // namespace

void LogFileHandle::open(const fs::path& path) {
    close();
    // O_NOFOLLOW: a link planted in the file's place is refused, not written through.
    // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for a reader (and
    // is refused below); it changes nothing for a regular file.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) raise_open_failure(path, errno);
    // What was opened, not what the name showed a moment before: the name may change.
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw IoError("cannot open '" + path.string() + "': " + system_text(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw not_a_regular_file_error(path, posix_file_type(st.st_mode), PURPOSE);
    }
    path_ = path;
    handle_ = fd;
    size_at_open_ = static_cast<std::uintmax_t>(st.st_size);
}

void LogFileHandle::append(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw IoError("cannot write '" + path_.string() + "': " + system_text(n < 0 ? errno : ENOSPC));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void LogFileHandle::close() {
    if (handle_ == CLOSED) return;
    ::close(static_cast<int>(handle_));
    handle_ = CLOSED;
}

}  // namespace torvane
