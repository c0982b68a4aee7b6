// SPDX-License-Identifier: MIT
#pragma once
// Reading what the programs of an end-to-end test wrote, for checks and failure reports.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace torvane::e2e {

// The whole file, or "" when it cannot be read or is not a regular file (a test may put a
// FIFO where a program's file goes; opening it here would wait for a writer).
inline std::string read_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return "";
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The last `count` lines of a text, each ending in a line feed.
inline std::string last_lines(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string out;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

}  // namespace torvane::e2e
