// SPDX-License-Identifier: MIT
#pragma once
// The one status log. Every message of the program goes through log, log_debug or
// log_highlight; nothing else prints. Called from any thread.

#include <atomic>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

namespace torvane {

// Debug logging, tested at the moment of each log_debug call; switched by "--debug"
// at start and by the window's menu.
extern std::atomic<bool> DEBUG;

class StatusLog {
public:
    // Receives one message (possibly several lines) at a time; installed by the window
    // (its add_log) and by tests. It must not block.
    using Sink = std::function<void(const std::string&)>;

    void log(std::string_view message);
    void log_debug(std::string_view message);
    void log_highlight(std::string_view message);

    // The status header ("Torvane Bridge  v1.59" and the credit line) as one message,
    // then "Starting...".
    void start();

    // With a sink, messages go to it; without (the default), to the console, flushed at once.
    void set_sink(Sink sink);
    // Messages beginning with "[END]" are dropped while this returns true (a pending restart).
    void set_end_line_filter(std::function<bool()> drop_end_lines);
    // Where console output goes before a window exists (standard output by default).
    void set_console(std::ostream* out);

private:
    std::mutex lock_;
    Sink sink_;
    std::function<bool()> drop_end_lines_;
    std::ostream* console_ = nullptr;
};

extern StatusLog STATUS;

inline void log(std::string_view message) { STATUS.log(message); }
inline void log_debug(std::string_view message) { STATUS.log_debug(message); }
inline void log_highlight(std::string_view message) { STATUS.log_highlight(message); }

}  // namespace torvane
