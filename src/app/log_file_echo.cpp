// SPDX-License-Identifier: MIT
#include "app/log_file_echo.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/errors.hpp"
#include "core/regular_file.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

const char* log_file_variable() {
    const char* path = std::getenv("TORVANE_LOG_FILE");
    // An empty variable counts as unset, so TORVANE_LOG_FILE= with no value falls back to the path
    // derived from the settings file.
    return path && *path ? path : nullptr;
}

}  // namespace

fs::path default_log_file(const fs::path& settings_file) {
    // No settings file means no log file: the empty path turns the echo off.
    if (settings_file.empty()) return {};
    fs::path log = settings_file;
    // torvane.ini becomes torvane.log beside it; a name with no extension gains .log.
    log.replace_extension(".log");
    return log;
}

fs::path log_file_path(const fs::path& settings_file) {
    if (const char* path = log_file_variable()) return fs::path(path);
    return default_log_file(settings_file);
}

LogFileEcho with_log_file_echo(StatusLog::Sink sink, const fs::path& settings_file, LogFile::Stamp stamp) {
    // Read separately so the error text can say whether the variable chose the path.
    const bool from_variable = log_file_variable() != nullptr;
    const fs::path path = log_file_path(settings_file);
    // No path: the sink is handed back untouched, with no warning and no file.
    if (path.empty()) return {std::move(sink), {}, {}};
    auto file = std::make_shared<LogFile>(path, std::move(stamp));
    try {
        // A path naming something other than a regular file, or a file that cannot be started,
        // becomes one config line; the sink then carries on without a file.
        regular_file_exists(path, "log file");
        file->start();
    } catch (const std::exception& e) {
        const std::string where = from_variable ? "copied to TORVANE_LOG_FILE" : "written to a file";
        return {std::move(sink), "[CONFIG] the log is not " + where + ": " + describe(e), {}};
    }
    // Written under the status log's lock only; atomic so a reader of a test sees it whole.
    auto failing = std::make_shared<std::atomic<bool>>(false);
    // Each message goes to the file first, then to the sink; a write error is reported once, after
    // the message itself, and a later successful write arms the report again.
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
                // With a null sink, only the file receives messages and write problems go
                // unreported.
                if (!sink) return;
                sink(message);
                if (!problem.empty()) sink(problem);
            },
            {},
            path};
}

}  // namespace torvane
