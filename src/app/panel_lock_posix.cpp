// SPDX-License-Identifier: MIT
// flock on a file in the user's runtime folder, or in a world-writable one. The lock
// belongs to the open file, so the kernel drops it when the process ends, however it ends;
// a second open of the same file in this process is refused too. The file stays: removing it would let a program lock a
// new file while another still holds the old one.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/panel_lock.hpp"
#include "core/errors.hpp"
#include "core/regular_file.hpp"

namespace torvane::lock_file {

namespace fs = std::filesystem;

std::optional<fs::path> user_folder() {
    // The session's runtime folder belongs to the user alone (the system makes it 0700):
    // nobody else can put a file where the locks go. One that is not so is not used.
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/') return std::nullopt;
    struct stat st{};
    if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    return fs::path(dir) / "torvane";
}

fs::path shared_folder() {
    // /run/lock is shared by all users (sticky, world-writable) where it exists; /tmp is
    // the same everywhere else, including macOS, whose per-user TMPDIR would hide the
    // programs of other users.
    for (const char* dir : {"/run/lock", "/var/lock"}) {
        struct stat st{};
        if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir, W_OK | X_OK) == 0) return dir;
    }
    return "/tmp";
}

namespace {

// Opens the file for reading (all flock needs), creating it when missing. An existing file
// is opened without O_CREAT: a sticky folder refuses O_CREAT on another user's file. Never
// waits: O_NONBLOCK makes the open of a FIFO return at once (it is refused after), and
// O_NOFOLLOW refuses a link planted in place of the file.
int open_lock_file(const fs::path& file) {
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(file.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::fchmod(fd, 0644);  // readable by the programs of other users, whatever the umask
            return fd;
        }
        if (errno != EEXIST) return fd;
        // Made by another program meanwhile: open that one.
    }
    errno = EEXIST;
    return -1;
}

fs::file_type type_of(mode_t mode) {
    if (S_ISDIR(mode)) return fs::file_type::directory;
    if (S_ISFIFO(mode)) return fs::file_type::fifo;
    if (S_ISCHR(mode)) return fs::file_type::character;
    if (S_ISBLK(mode)) return fs::file_type::block;
    if (S_ISSOCK(mode)) return fs::file_type::socket;
    if (S_ISLNK(mode)) return fs::file_type::symlink;
    return fs::file_type::unknown;
}

constexpr std::string_view PURPOSE = "lock file";

// Why the open failed, told as plainly as it can be: a link or a socket in place of the
// file is named as such rather than by the system's ELOOP or ENXIO.
[[noreturn]] void raise_open_failure(const fs::path& file, int error) {
    struct stat st{};
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw not_a_regular_file_error(file, type_of(st.st_mode), PURPOSE);
    throw IoError("cannot open the lock file '" + file.string() + "': " + std::strerror(error));
}

}  // namespace

std::optional<std::intptr_t> take(const fs::path& file) {
    const int fd = open_lock_file(file);
    if (fd < 0) raise_open_failure(file, errno);
    // What was opened, not what the name showed a moment before: the name may change.
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw IoError("cannot open the lock file '" + file.string() + "': " + std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw not_a_regular_file_error(file, type_of(st.st_mode), PURPOSE);
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return fd;
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw IoError("cannot lock '" + file.string() + "': " + std::strerror(error));
}

void release(std::intptr_t handle) {
    // Closing the only descriptor of the open file drops the lock.
    ::close(static_cast<int>(handle));
}

}  // namespace torvane::lock_file
