#pragma once
// The status log also written to a file, when $TORVANE_LOG_FILE names one: a record of
// each program of a cockpit (several windows are hard to read at once), and what the
// end-to-end tests read back.

#include "core/status_log.hpp"

namespace torvane {

// `sink` unchanged when the variable is unset or empty; otherwise a sink that appends each
// message, as a line, to the file and then hands it to `sink`. A file that cannot be
// opened is left out.
StatusLog::Sink with_log_file_echo(StatusLog::Sink sink);

}  // namespace torvane
