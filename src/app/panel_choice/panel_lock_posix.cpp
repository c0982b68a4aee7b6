// SPDX-License-Identifier: MIT
// flock on a file in a folder of the user's alone. The lock belongs to the open file, so
// the kernel drops it when the process ends, however it ends; a second open of the same
// file in this process is refused too. The file stays: removing it would let a program lock
// a new file while another still holds the old one.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/panel_choice/panel_lock.hpp"
#include "core/errors.hpp"
#include "core/platform/posix_file_type.hpp"
#include "core/regular_file.hpp"

namespace torvane::lock_file {

namespace fs = std::filesystem;

namespace {

// A folder of this user that nobody else may write to: what the system makes a login
// session's runtime folder.
bool closed_to_others(const char* dir) {
    struct stat st{};
    return dir && dir[0] == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// A folder where every user may create files but none may remove another's: /run/lock
// where it exists, else /tmp (also on macOS, where /tmp is /private/tmp).
fs::path sticky_shared_folder() {
    for (const char* dir : {"/run/lock", "/var/lock", "/tmp"}) {
        struct stat st{};
        if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
            ::access(dir, W_OK | X_OK) == 0)
            return dir;
    }
    return "/tmp";
}

}  // namespace

fs::path system_folder() {
    // The login session's runtime folder, named or at its usual place: the same folder for
    // the desktop's programs and for one started over ssh, by a service or through sudo -u.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); closed_to_others(dir)) return fs::path(dir) / "torvane";
    const std::string uid = std::to_string(::geteuid());
    if (const std::string run = "/run/user/" + uid; closed_to_others(run.c_str())) return fs::path(run) / "torvane";
    // No session: a folder of the user's own in a shared one, made and checked at each use.
    return sticky_shared_folder() / ("torvane-" + uid);
}

void prepare_system_folder(const fs::path& folder) {
    // mkdir never follows a link nor changes a folder that is there; what is there is then
    // looked at without following a link, so a link, a file or another user's folder
    // planted under the name is found out and refused, never used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw IoError("cannot create the lock folder '" + folder.string() + "': " + std::strerror(errno));
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        throw IoError("cannot use the lock folder '" + folder.string() + "': " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        throw IoError("the lock folder '" + folder.string() + "' is not a folder (" +
                      (S_ISLNK(st.st_mode) ? std::string("a symbolic link") : std::string("something else")) +
                      " stands there)");
    if (st.st_uid != ::geteuid())
        throw IoError("the lock folder '" + folder.string() + "' belongs to another user (uid " +
                      std::to_string(st.st_uid) + ")");
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        throw IoError("the lock folder '" + folder.string() + "' is open to other users (mode " + mode +
                      "); it must be 700");
    }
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
        // Private whatever the umask: a file another user can open is one they can hold.
        fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            return fd;
        }
        if (errno != EEXIST) return fd;
        // Made by another program meanwhile: open that one.
    }
    errno = EEXIST;
    return -1;
}

constexpr std::string_view PURPOSE = "lock file";

// Why the open failed, told as plainly as it can be: a link or a socket in place of the
// file is named as such rather than by the system's ELOOP or ENXIO.
[[noreturn]] void raise_open_failure(const fs::path& file, int error) {
    struct stat st{};
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw not_a_regular_file_error(file, posix_file_type(st.st_mode), PURPOSE);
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
        throw not_a_regular_file_error(file, posix_file_type(st.st_mode), PURPOSE);
    }
    // Another user's file would let that user hold the lock for as long as they like.
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        throw IoError("the lock file '" + file.string() + "' belongs to another user (uid " +
                      std::to_string(st.st_uid) + ")");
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
