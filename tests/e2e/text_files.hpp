// SPDX-License-Identifier: MIT
#pragma once
// Reading what the programs of an end-to-end test wrote, for checks and failure reports.

#include <sstream>
#include <string>
#include <vector>

#include "test_files.hpp"

namespace torvane::e2e {

// The whole file ("" when it cannot be read or is not a regular file).
using torvane::testing::read_whole_file;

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
