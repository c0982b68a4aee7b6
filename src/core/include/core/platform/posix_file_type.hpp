// SPDX-License-Identifier: MIT
#pragma once
// The type of a file as stat tells it, in the standard library's words, for the POSIX files
// that open by a name they were given and must say what stood there instead of a file.

#include <sys/stat.h>

#include <filesystem>

namespace torvane {

inline std::filesystem::file_type posix_file_type(mode_t mode) {
    if (S_ISREG(mode)) return std::filesystem::file_type::regular;
    if (S_ISDIR(mode)) return std::filesystem::file_type::directory;
    if (S_ISFIFO(mode)) return std::filesystem::file_type::fifo;
    if (S_ISCHR(mode)) return std::filesystem::file_type::character;
    if (S_ISBLK(mode)) return std::filesystem::file_type::block;
    if (S_ISSOCK(mode)) return std::filesystem::file_type::socket;
    if (S_ISLNK(mode)) return std::filesystem::file_type::symlink;
    return std::filesystem::file_type::unknown;
}

}  // namespace torvane
