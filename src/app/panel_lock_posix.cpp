// flock on a file in a world-writable folder. The lock belongs to the open file, so the
// kernel drops it when the process ends, however it ends; a second open of the same file
// in this process is refused too. The file stays: removing it would let a program lock a
// new file while another still holds the old one.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/panel_lock.hpp"
#include "core/errors.hpp"

namespace torvane::lock_file {

namespace fs = std::filesystem;

fs::path system_folder() {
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
// is opened without O_CREAT: a sticky folder refuses O_CREAT on another user's file.
int open_lock_file(const fs::path& file) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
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

}  // namespace

std::optional<std::intptr_t> take(const fs::path& file) {
    const int fd = open_lock_file(file);
    if (fd < 0) throw IoError("cannot open the lock file '" + file.string() + "': " + std::strerror(errno));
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
