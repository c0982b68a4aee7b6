// SPDX-License-Identifier: MIT
#include "app/log_file_echo.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "core/errors.hpp"
#include "core/regular_file.hpp"

namespace torvane {

LogFileEcho with_log_file_echo(StatusLog::Sink sink) {
    const char* path = std::getenv("TORVANE_LOG_FILE");
    if (!path || !*path) return {std::move(sink), {}};
    std::shared_ptr<std::ofstream> file;
    try {
        regular_file_exists(path, "log file");
        errno = 0;
        file = std::make_shared<std::ofstream>(path, std::ios::app | std::ios::binary);
        if (!*file) {
            const int error = errno;
            throw IoError("cannot open '" + std::string(path) + "': " +
                          (error ? std::generic_category().message(error) : std::string("unknown error")));
        }
    } catch (const std::exception& e) {
        return {std::move(sink), "[CONFIG] the log is not copied to TORVANE_LOG_FILE: " + describe(e)};
    }
    auto lock = std::make_shared<std::mutex>();
    return {[file, lock, sink = std::move(sink)](const std::string& message) {
                {
                    std::lock_guard lk(*lock);
                    *file << message << '\n';
                    file->flush();
                }
                if (sink) sink(message);
            },
            {}};
}

}  // namespace torvane
