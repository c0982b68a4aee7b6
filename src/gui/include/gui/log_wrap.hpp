// SPDX-License-Identifier: MIT
#pragma once
// The log's text: a message split into kept lines, the 500 kept lines, and their wrapping
// into drawn rows ("visual lines") by measured pixel width. Window thread only.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

inline constexpr std::size_t LOG_MAX_LINES = 500;

// Width in pixels of a text in the log font.
using MeasureText = std::function<int(std::string_view)>;

// A message as kept lines: trailing white space stripped, split at line breaks, empty and
// white-space-only lines dropped. Empty when nothing is left.
std::vector<std::string> split_log_message(std::string_view message);

// Lines of tables and boxed notices, drawn as they are, whatever their width.
bool is_boxed_log_line(std::string_view text);

// The visual lines of one log line: greedy word fill within max_width; a word wider than
// the width is cut into the longest prefixes that fit (at least one character each), found
// by a search over measured prefixes, so the cost grows with the word's length, not with its
// square. Never empty.
std::vector<std::string> wrap_log_line(std::string_view text, int max_width, const MeasureText& measure);

// The kept log lines (oldest first, at most LOG_MAX_LINES) with their wrapping cached per
// line; a change of width re-wraps everything.
class LogLines {
public:
    void append(const std::vector<std::string>& lines);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<std::string> lines() const;
    // Every kept line's visual lines, oldest first.
    const std::vector<std::string>& visual_lines(int max_width, const MeasureText& measure);

private:
    struct Entry {
        std::string text;
        std::vector<std::string> visual;  // valid while wrapped_ is true
        bool wrapped = false;
    };
    std::deque<Entry> entries_;
    int wrap_width_ = -1;
    bool flat_valid_ = false;
    std::vector<std::string> flat_;
};

}  // namespace torvane
