// SPDX-License-Identifier: MIT
#pragma once
// Cuts a received byte stream into lines: LF ends a line, CRs before it are dropped, empty
// lines are skipped, a line split across reads is kept until its LF arrives. One per
// client connection, used by that connection's thread only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::psx_sim {

// A client that never sends an LF cannot make the server hold more than this.
inline constexpr std::size_t MAX_LINE_BYTES = 64 * 1024;

class LineSplitter {
public:
    struct Result {
        std::vector<std::string> lines;
        std::size_t discarded_bytes = 0;  // an overlong partial line thrown away
    };
    Result feed(std::string_view bytes);
    const std::string& pending() const { return buffer_; }

private:
    std::string buffer_;
};

}  // namespace torvane::psx_sim
