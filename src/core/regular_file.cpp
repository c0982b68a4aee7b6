// SPDX-License-Identifier: MIT
#include "core/regular_file.hpp"

#include <string>
#include <system_error>

namespace torvane {

namespace fs = std::filesystem;

// Turns a filesystem type into the phrase used in error texts. Block and character devices share
// "a device", and every other type falls to the generic phrase.
const char* non_regular_file_kind(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::symlink: return "a symbolic link";
    default: return "something other than a file";
    }
}

// Example: path "cfg", a directory, purpose "settings file" gives "'cfg' is a folder, not a
// settings file".
IoError not_a_regular_file_error(const fs::path& path, fs::file_type type, std::string_view purpose) {
    return IoError("'" + path.string() + "' is " + non_regular_file_kind(type) + ", not a " + std::string(purpose));
}

bool regular_file_exists(const fs::path& path, std::string_view purpose) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // This is checked before ec, so a path that does not exist returns false instead of throwing;
    // only other status failures become an IoError.
    if (st.type() == fs::file_type::not_found) return false;
    if (ec) throw IoError("cannot read '" + path.string() + "': " + ec.message());
    // An existing path that is not a regular file throws, so the caller never treats a folder or
    // device as absent.
    if (!fs::is_regular_file(st)) throw not_a_regular_file_error(path, st.type(), purpose);
    return true;
}

}  // namespace torvane
