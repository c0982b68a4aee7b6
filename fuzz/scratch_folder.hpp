// SPDX-License-Identifier: MIT
#pragma once
// A folder of the fuzz process's own under the system's temporary folder, removed when the
// process exits: for targets whose code under test writes the settings file.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace torvane::fuzz {

inline std::filesystem::path scratch_folder(const std::string& name) {
    static std::filesystem::path folder;
    folder = std::filesystem::temp_directory_path() / ("torvane-fuzz-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}

}  // namespace torvane::fuzz
