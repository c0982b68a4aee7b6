// SPDX-License-Identifier: MIT
#include "psx_sim/line_splitter.hpp"

namespace torvane::psx_sim {

// Blank lines and lines made only of CRs are dropped. For example "A\r\n\r\nB" gives the line "A",
// skips the second, and keeps "B" pending until its LF arrives.
LineSplitter::Result LineSplitter::feed(std::string_view bytes) {
    Result result;
    buffer_.append(bytes);
    std::size_t start = 0;
    for (std::size_t lf; (lf = buffer_.find('\n', start)) != std::string::npos; start = lf + 1) {
        std::size_t end = lf;
        while (end > start && buffer_[end - 1] == '\r') --end;
        if (end > start) result.lines.emplace_back(buffer_, start, end - start);
    }
    buffer_.erase(0, start);
    // Only the unfinished tail left after taking the complete lines is measured against the limit.
    if (buffer_.size() > MAX_LINE_BYTES) {
        result.discarded_bytes = buffer_.size();
        buffer_.clear();
    }
    return result;
}

}  // namespace torvane::psx_sim
