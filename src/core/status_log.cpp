// SPDX-License-Identifier: MIT
#include "core/status_log.hpp"

#include <iostream>

#include "core/constants.hpp"

namespace torvane {

// The message is copied before lock_ is taken, and the filter, the sink and the stream write all
// run while lock_ is held, so lines from several threads never interleave. A line goes to exactly
// one place: the sink if one is set, otherwise the console stream.
void StatusLog::log(std::string_view message) {
    std::string text(message);
    MutexLock lk(lock_);
    // The filter is consulted only for lines that begin with "[END]", and only when one is set; a
    // true answer drops the line before any output.
    if (drop_end_lines_ && text.starts_with("[END]") && drop_end_lines_()) return;
    // A set sink receives the text exactly as given, with no newline added, and the console is
    // skipped.
    if (sink_) {
        sink_(text);
        return;
    }
    // With no console stream set, output goes to std::cout; each line is flushed at once.
    std::ostream& out = console_ ? *console_ : std::cout;
    out << text << '\n';
    out.flush();
}

void StatusLog::log_debug(std::string_view message) {
    if (debug()) log(message);
}

void StatusLog::log_highlight(std::string_view message) { log(message); }

void StatusLog::start() {
    // The title, version and credit go out as a single message with an embedded newline.
    log(std::string(APPLICATION_TITLE) + "  v" + std::string(VERSION) + "\n" + std::string(AUTHOR_CREDIT));
    log("Starting...");
}

void StatusLog::set_sink(Sink sink) {
    MutexLock lk(lock_);
    sink_ = std::move(sink);
}

void StatusLog::set_end_line_filter(std::function<bool()> drop_end_lines) {
    MutexLock lk(lock_);
    drop_end_lines_ = std::move(drop_end_lines);
}

void StatusLog::set_console(std::ostream* out) {
    MutexLock lk(lock_);
    console_ = out;
}

}  // namespace torvane
