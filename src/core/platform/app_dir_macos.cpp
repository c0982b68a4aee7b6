// SPDX-License-Identifier: MIT
#include <mach-o/dyld.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "core/settings.hpp"

namespace torvane {

// The first call uses a 1024-byte buffer; when that is too small, the call stores the needed size,
// and one retry is made with a buffer of that size. If the retry fails too, the current folder is
// used.
std::filesystem::path get_app_dir() {
    std::uint32_t size = 1024;
    std::vector<char> buffer(size);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
        buffer.resize(size);  // size now holds what is needed
        if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
            std::error_code ec;
            return std::filesystem::current_path(ec);
        }
    }
    std::error_code ec;
    // Resolves symbolic links and "." or ".." parts; when that fails, the raw path is used as
    // given.
    std::filesystem::path exe = std::filesystem::weakly_canonical(std::filesystem::path(buffer.data()), ec);
    if (ec) exe = std::filesystem::path(buffer.data());
    return exe.parent_path();
}

}  // namespace torvane
