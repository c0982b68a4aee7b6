// SPDX-License-Identifier: MIT
#pragma once
// The rule for every file the program opens by a name it was given or found (the settings
// file, the log file, a panel's lock file): a regular file, or nothing there yet. Anything
// else is refused before it is opened, with a line that says what it is: opening a FIFO
// waits for its other end, for ever, and a device or a socket is no place for our text.
// Any thread may call these.

#include <filesystem>
#include <string_view>

#include "core/errors.hpp"

namespace torvane {

// What a file of a type other than regular is, in words for the log: "a folder", "a FIFO",
// "a device", "a socket", "a symbolic link", else "something other than a file".
const char* non_regular_file_kind(std::filesystem::file_type type);

// "'{path}' is a FIFO, not a {purpose}".
IoError not_a_regular_file_error(const std::filesystem::path& path, std::filesystem::file_type type,
                                 std::string_view purpose);

// True when `path` names a regular file (links followed), false when nothing is there.
// Throws not_a_regular_file_error when it names anything else, and IoError "cannot read
// '{path}': {reason}" when its status cannot be read. Never opens the file.
bool regular_file_exists(const std::filesystem::path& path, std::string_view purpose);

}  // namespace torvane
