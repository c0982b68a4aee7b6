// SPDX-License-Identifier: MIT
#include "psx_sim/received_log.hpp"

namespace torvane::psx_sim {

// Appends under the lock, then wakes every waiter so each can rescan from the index where its own
// scan stopped.
void ReceivedLog::add(ReceivedLine entry) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // The lock is released before notifying, so a woken waiter can take the mutex without waiting
    // on this thread.
    changed_.notify_all();
}

std::vector<ReceivedLine> ReceivedLog::snapshot() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so later adds do not change what the caller holds.
    return entries_;
}

std::size_t ReceivedLog::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ReceivedLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::optional<ReceivedLine> ReceivedLog::wait_for(const LinePredicate& match, std::chrono::milliseconds timeout,
                                                  std::size_t from_index) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    // next carries over between wake-ups, so entries already checked are not tested again and a
    // spurious wake-up only rescans new entries.
    std::size_t next = from_index;
    for (;;) {
        for (; next < entries_.size(); ++next)
            if (match(entries_[next])) return entries_[next];
        // A notify that races the deadline can still report a timeout, so one last scan picks up
        // entries added during the wait.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            for (; next < entries_.size(); ++next)
                if (match(entries_[next])) return entries_[next];
            return std::nullopt;
        }
    }
}

}  // namespace torvane::psx_sim
