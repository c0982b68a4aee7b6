#include "sim/line_buffer.hpp"

namespace torvane {

bool LineBuffer::append(std::string_view text) {
    bool overflowed = false;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) {
            if (!skipping_) partial_.append(text);
            break;
        }
        if (!skipping_) {
            partial_.append(text.substr(0, lf));
            lines_.push_back(std::move(partial_));
        }
        partial_.clear();
        skipping_ = false;
        text.remove_prefix(lf + 1);
    }
    if (partial_.size() > max_partial_) {
        partial_.clear();
        partial_.shrink_to_fit();
        skipping_ = true;
        overflowed = true;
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
