// SPDX-License-Identifier: MIT
#pragma once
// The status log also written to a file, when $TORVANE_LOG_FILE names one: a record of
// each program of a cockpit (several windows are hard to read at once), and what the
// end-to-end tests read back. Set up once at program start, on the window thread; the sink
// it makes is called from any thread.

#include <string>

#include "core/status_log.hpp"

namespace torvane {

struct LogFileEcho {
    StatusLog::Sink sink;
    // The line to log once the sink is in place when the file is not written; else empty.
    std::string problem;
};

// `sink` unchanged when the variable is unset or empty; otherwise a sink that appends each
// message, as a line, to the file and then hands it to `sink`. The file must be a regular
// file or not exist yet (then it is made); anything else (a FIFO, whose open would wait
// for a reader for ever, a folder, a device) is refused without being opened, and a file
// that cannot be opened is left out: both with `sink` unchanged and the reason in
// `problem`.
LogFileEcho with_log_file_echo(StatusLog::Sink sink);

}  // namespace torvane
