// SPDX-License-Identifier: MIT
#pragma once
// Received text waiting to be cut into lines at LF. Lines are bounded: a peer that never
// sends an LF cannot make the unfinished tail grow without end; a line longer than the
// bound is dropped up to its LF, whatever pieces it arrived in, and the lines after it are kept.
// Threads: one owner (the receive thread); no locks.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

class LineBuffer {
public:
    static constexpr std::size_t DEFAULT_MAX_PARTIAL = 64 * 1024;

    explicit LineBuffer(std::size_t max_partial = DEFAULT_MAX_PARTIAL) : max_partial_(max_partial) {}

    // Adds text. Returns true when this text made a line overlong, so it was dropped.
    bool append(std::string_view text);

    // The next complete line without its LF and without CRs at its end; empty lines are
    // skipped. nullopt when no complete line is waiting.
    std::optional<std::string> next_line();

    // Drops the unfinished line (its connection is gone); complete lines stay.
    void drop_partial();

    std::size_t partial_size() const { return partial_.size(); }
    std::size_t max_partial() const { return max_partial_; }

private:
    std::size_t max_partial_;
    std::deque<std::string> lines_;  // complete, not yet routed
    std::string partial_;            // text after the last LF
    bool skipping_ = false;          // inside an overlong line: drop up to its LF
};

}  // namespace torvane
