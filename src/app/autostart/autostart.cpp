// SPDX-License-Identifier: MIT
#include "app/autostart/autostart.hpp"

#include <system_error>

#include "app/panel_choice/panel_lock.hpp"

namespace torvane {

std::string settings_file_key(const std::filesystem::path& settings_file) {
    std::error_code ec;
    // The same file named two ways ("./a.ini", "/home/x/a.ini") is one entry.
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(settings_file, ec);
    return name_hash((ec ? settings_file : absolute).generic_string());
}

}  // namespace torvane
