// SPDX-License-Identifier: MIT
#pragma once
// The status log also written to a file: "<name>.log" beside the settings file (so each
// program of a cockpit keeps its own), or the file $TORVANE_LOG_FILE names. It is what a
// pilot sends with a problem report and what the end-to-end tests read back. Set up once
// at program start; the sink it makes is called from any thread (under the status log's
// lock, one message at a time).

#include <filesystem>
#include <optional>
#include <string>

#include "app/log_file/log_file.hpp"
#include "core/status_log.hpp"

namespace torvane {

struct LogFileEcho {
    StatusLog::Sink sink;
    // The line to log once the sink is in place when the file is not written; else empty.
    std::string problem;
    // The file written; empty when none is.
    std::filesystem::path file;
};

// "torvane.log" for "torvane.ini", "captain.log" for "captain.ini", in the same folder;
// "cockpit.log.log" for a settings file "cockpit.log" (any case), so that the log is never
// the settings file; empty for an empty path.
std::filesystem::path default_log_file(const std::filesystem::path& settings_file);
// Why `log` cannot be the log of `settings_file`: it names the settings file, or one of
// the names it is rotated to ("<log>.1" to "<log>.3") does; nullopt when neither does (or
// either is empty). Links, hard links and "." or ".." are seen through.
std::optional<std::string> log_file_meets_settings_file(const std::filesystem::path& log,
                                                        const std::filesystem::path& settings_file);
// $TORVANE_LOG_FILE when it is set and not empty, else default_log_file(settings_file).
std::filesystem::path log_file_path(const std::filesystem::path& settings_file);

// `sink` unchanged when there is no file to write (no variable and no settings file);
// otherwise a sink that appends each message, every line with its local time stamp, to
// the file and then hands it to `sink`. A file that is the settings file, or rotates onto
// it, is refused (see log_file_meets_settings_file). The file must be a regular file (not a
// link to one) or not exist yet (then it is made); anything else (a link, a FIFO, a folder,
// a device) is refused without being waited on or written, at the first open and at every
// later one, and a file that cannot be opened is left out: both with `sink` unchanged and
// the reason in `problem`. A write that fails later never stops the program: the first
// failure of a spell is handed to `sink` as one line, and a later message tries the file
// again (see LogFile::write).
// `clock` times the pauses between tries of a rotation that failed.
// `stamp` begins each line (the program's: local_time_stamp).
LogFileEcho with_log_file_echo(StatusLog::Sink sink, TimerClock& clock, const std::filesystem::path& settings_file,
                               LogFile::Stamp stamp);

}  // namespace torvane
