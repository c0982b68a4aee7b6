// SPDX-License-Identifier: MIT
#pragma once
// A session's status log. Every message of the session goes through its log,
// log_debug or log_highlight; nothing else prints. Called from any thread. lock_ guards the
// sink, the filter and the console, and is held while the sink or the console takes a
// message, so the sink may take locks of its own (the log file's) but must not log.

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/thread_annotations.hpp"

namespace torvane {

class StatusLog {
public:
    // Receives one message (possibly several lines) at a time; installed by the window
    // (its add_log) and by tests. It must not block.
    using Sink = std::function<void(const std::string&)>;

    void log(std::string_view message) EXCLUDES(lock_);
    void log_debug(std::string_view message) EXCLUDES(lock_);
    void log_highlight(std::string_view message) EXCLUDES(lock_);

    // Debug logging, tested at the moment of each log_debug call; switched by
    // "--debug" at start and by the window's menu.
    bool debug() const { return debug_.load(); }
    void set_debug(bool on) { debug_.store(on); }

    // The status header ("Torvane Bridge  v1.59" and the credit line) as one message,
    // then "Starting...".
    void start() EXCLUDES(lock_);

    // With a sink, messages go to it; without (the default), to the console, flushed at once.
    void set_sink(Sink sink) EXCLUDES(lock_);
    // Messages beginning with "[END]" are dropped while this returns true (a pending restart).
    void set_end_line_filter(std::function<bool()> drop_end_lines) EXCLUDES(lock_);
    // Where console output goes before a window exists (standard output by default).
    void set_console(std::ostream* out) EXCLUDES(lock_);

private:
    Mutex lock_;
    Sink sink_ GUARDED_BY(lock_);
    std::function<bool()> drop_end_lines_ GUARDED_BY(lock_);
    std::ostream* console_ GUARDED_BY(lock_) = nullptr;
    std::atomic<bool> debug_{false};
};

}  // namespace torvane
