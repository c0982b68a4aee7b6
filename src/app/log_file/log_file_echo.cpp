// SPDX-License-Identifier: MIT
#include "app/log_file/log_file_echo.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/errors.hpp"
#include "core/text.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

const char* log_file_variable() {
    const char* path = std::getenv("TORVANE_LOG_FILE");
    return path && *path ? path : nullptr;
}

// The name with links and "." and ".." resolved as far as it exists.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(path, ec);
    if (!ec) return out;
    out = fs::absolute(path, ec);
    return (ec ? path : out).lexically_normal();
}

// Two names of one file: the same file on disk (a hard link, a folder reached two ways),
// or the same name, in any case where the system's names ignore it.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
#if defined(_WIN32) || defined(__APPLE__)
    return text::iequals(resolved(a).string(), resolved(b).string());
#else
    return resolved(a) == resolved(b);
#endif
}

}  // namespace

fs::path default_log_file(const fs::path& settings_file) {
    if (settings_file.empty()) return {};
    fs::path log = settings_file;
    log.replace_extension(".log");
    // A settings file that is itself named "*.log" keeps it: its log is "<name>.log.log".
    if (text::iequals(log.filename().string(), settings_file.filename().string())) {
        log = settings_file;
        log += ".log";
    }
    return log;
}

std::optional<std::string> log_file_meets_settings_file(const fs::path& log, const fs::path& settings_file) {
    if (log.empty() || settings_file.empty()) return std::nullopt;
    if (same_file(log, settings_file)) return "'" + log.string() + "' is the settings file";
    for (int n = 1; n <= LOG_FILE_KEPT_OLD; ++n) {
        if (same_file(rotated_log_file(log, n), settings_file))
            return "its rotation would move it onto the settings file '" + settings_file.string() + "'";
    }
    return std::nullopt;
}

fs::path log_file_path(const fs::path& settings_file) {
    if (const char* path = log_file_variable()) return fs::path(path);
    return default_log_file(settings_file);
}

LogFileEcho with_log_file_echo(StatusLog::Sink sink, TimerClock& clock, const fs::path& settings_file,
                               LogFile::Stamp stamp) {
    const bool from_variable = log_file_variable() != nullptr;
    const fs::path path = log_file_path(settings_file);
    if (path.empty()) return {std::move(sink), {}, {}};
    const std::string where = from_variable ? "copied to TORVANE_LOG_FILE" : "written to a file";
    // Written into, rotated away at its limit, the settings would be lost at the next start.
    if (const auto clash = log_file_meets_settings_file(path, settings_file))
        return {std::move(sink), "[CONFIG] the log is not " + where + ": " + *clash, {}};
    auto file = std::make_shared<LogFile>(path, std::move(stamp), LOG_FILE_ROTATE_BYTES, clock);
    try {
        // Refuses anything but a regular file in the log's place without waiting on it.
        file->start();
    } catch (const std::exception& e) {
        return {std::move(sink), "[CONFIG] the log is not " + where + ": " + describe(e), {}};
    }
    // Written under the status log's lock only; atomic so a reader of a test sees it whole.
    auto failing = std::make_shared<std::atomic<bool>>(false);
    return {[file, failing, sink = std::move(sink)](const std::string& message) {
                std::string problem;
                try {
                    file->write(message);
                    failing->store(false);
                } catch (const std::exception& e) {
                    // Once per spell: a full disk must not double every line of the window.
                    if (!failing->exchange(true))
                        problem = "[CONFIG] the log file is not written: " + describe(e) +
                                  "; the log goes on without it";
                }
                if (!sink) return;
                sink(message);
                if (!problem.empty()) sink(problem);
            },
            {},
            path};
}

}  // namespace torvane
