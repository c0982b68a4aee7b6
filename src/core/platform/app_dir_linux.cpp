// SPDX-License-Identifier: MIT
#include <system_error>

#include "core/settings.hpp"

namespace torvane {

// The folder of the running program, taken from /proc/self/exe; without it, the current folder,
// which is an empty path if that also fails.
std::filesystem::path get_app_dir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace torvane
