// SPDX-License-Identifier: MIT
#pragma once
// Captures a status log's messages for the lifetime of the object, with debug logging as
// asked; the log's sink and debug switch are put back afterwards.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/status_log.hpp"

namespace torvane::testing {

class LogCapture {
public:
    // old_debug_ is read in the initializer list before set_debug changes it, so the destructor
    // restores the caller's setting; the sink may run on whichever thread logs, so it appends
    // under m_ and wakes wait_for.
    explicit LogCapture(StatusLog& log, bool debug = true) : log_(log), old_debug_(log.debug()) {
        log_.set_debug(debug);
        log_.set_sink([this](const std::string& m) {
            std::lock_guard lk(m_);
            lines_.push_back(m);
            cv_.notify_all();
        });
    }
    ~LogCapture() {
        // The sink is cleared first so no message reaches this object while it is being destroyed.
        log_.set_sink(nullptr);
        log_.set_debug(old_debug_);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lk(m_);
        return lines_;
    }
    bool contains(const std::string& needle) const {
        std::lock_guard lk(m_);
        for (const auto& l : lines_)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    // Counts lines that contain needle, not occurrences: a line holding it twice counts once.
    int count(const std::string& needle) const {
        std::lock_guard lk(m_);
        int n = 0;
        for (const auto& l : lines_)
            if (l.find(needle) != std::string::npos) ++n;
        return n;
    }
    // Lines already captured are checked first, so a message logged before the call counts; false
    // only when none matches by the time-out.
    bool wait_for(const std::string& needle, std::chrono::milliseconds timeout) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, timeout, [&] {
            for (const auto& l : lines_)
                if (l.find(needle) != std::string::npos) return true;
            return false;
        });
    }
    void clear() {
        std::lock_guard lk(m_);
        lines_.clear();
    }

private:
    StatusLog& log_;
    bool old_debug_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

}  // namespace torvane::testing
