// SPDX-License-Identifier: MIT
#pragma once
// Files in tests: a folder of one test's own under the system's temporary folder, gone
// with all it holds when the test is done, and the whole of a file as text.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace torvane::testing {

// The whole file, or "" when it cannot be read or is not a regular file (a test may put a
// FIFO where a program's file goes; opening it here would wait for a writer).
inline std::string read_whole_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return "";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A new, empty folder named prefix and a random number; removed, with what it holds, when
// the object goes. Tests running side by side never share one.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        } while (!std::filesystem::create_directories(path_));
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace torvane::testing
