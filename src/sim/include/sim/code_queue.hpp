// SPDX-License-Identifier: MIT
#pragma once
// The unbounded FIFO of key codes from the bridge loop to the send thread, with an end
// marker that stops the taker. Each code carries the time it was queued at, so the taker
// can tell how long it has waited. Threads: any number of putters, one taker; m_ guards
// items_ and is a leaf lock.

#include <condition_variable>
#include <deque>
#include <optional>
#include <span>

#include "core/thread_annotations.hpp"

namespace torvane {

struct QueuedCode {
    int code = 0;
    double queued_at = 0.0;  // on the link's clock
};

class CodeQueue {
public:
    void put(int code, double now) EXCLUDES(m_) { put_all(std::span<const int>(&code, 1), now); }
    // All codes go in together, so no other putter's code lands between them.
    void put_all(std::span<const int> codes, double now) EXCLUDES(m_) {
        {
            MutexLock lk(m_);
            for (int c : codes) items_.emplace_back(QueuedCode{c, now});
        }
        cv_.notify_one();
    }
    void put_end() EXCLUDES(m_) {
        {
            MutexLock lk(m_);
            items_.emplace_back(std::nullopt);
        }
        cv_.notify_one();
    }
    // Waits as long as needed; nullopt is the end marker.
    std::optional<QueuedCode> take() EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        while (items_.empty()) cv_.wait(lk.native());
        return pop_front();
    }
    // Never waits: nothing (the outer nullopt) when the queue is empty.
    std::optional<std::optional<QueuedCode>> try_take() EXCLUDES(m_) {
        MutexLock lk(m_);
        if (items_.empty()) return std::nullopt;
        return pop_front();
    }

private:
    std::optional<QueuedCode> pop_front() REQUIRES(m_) {
        std::optional<QueuedCode> item = items_.front();
        items_.pop_front();
        return item;
    }

    Mutex m_;
    std::condition_variable cv_;
    std::deque<std::optional<QueuedCode>> items_ GUARDED_BY(m_);
};

}  // namespace torvane
