#include "app/log_file_echo.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace torvane {

StatusLog::Sink with_log_file_echo(StatusLog::Sink sink) {
    const char* path = std::getenv("TORVANE_LOG_FILE");
    if (!path || !*path) return sink;
    auto file = std::make_shared<std::ofstream>(path, std::ios::app | std::ios::binary);
    if (!*file) return sink;
    auto lock = std::make_shared<std::mutex>();
    return [file, lock, sink = std::move(sink)](const std::string& message) {
        {
            std::lock_guard lk(*lock);
            *file << message << '\n';
            file->flush();
        }
        if (sink) sink(message);
    };
}

}  // namespace torvane
