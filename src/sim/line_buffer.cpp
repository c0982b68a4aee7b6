// SPDX-License-Identifier: MIT
#include "sim/line_buffer.hpp"

namespace torvane {

bool LineBuffer::append(std::string_view text) {
    bool overflowed = false;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        const std::string_view piece = text.substr(0, lf);
        // A line is judged by its whole length, however its text is cut into receives: one
        // over the bound is dropped even when its LF comes with it, and the unfinished line
        // never grows past the bound.
        if (!skipping_) {
            if (piece.size() > max_partial_ - partial_.size()) {
                partial_.clear();
                partial_.shrink_to_fit();
                skipping_ = true;
                overflowed = true;
            } else {
                partial_.append(piece);
            }
        }
        if (lf == std::string_view::npos) break;
        if (!skipping_) lines_.push_back(std::move(partial_));
        partial_.clear();
        skipping_ = false;
        text.remove_prefix(lf + 1);
    }
    return overflowed;
}

std::optional<std::string> LineBuffer::next_line() {
    while (!lines_.empty()) {
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

void LineBuffer::drop_partial() {
    partial_.clear();
    skipping_ = false;
}

}  // namespace torvane
