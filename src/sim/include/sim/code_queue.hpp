// SPDX-License-Identifier: MIT
#pragma once
// The unbounded FIFO of key codes from the bridge loop to the send thread, with an end
// marker that stops the taker. Threads: any number of putters, one taker; m_ guards items_
// and is a leaf lock.

#include <condition_variable>
#include <deque>
#include <optional>
#include <span>

#include "core/thread_annotations.hpp"

namespace torvane {

class CodeQueue {
public:
    void put(int code) EXCLUDES(m_) { put_all(std::span<const int>(&code, 1)); }
    // All codes go in together, so no other putter's code lands between them.
    void put_all(std::span<const int> codes) EXCLUDES(m_) {
        {
            MutexLock lk(m_);
            for (int c : codes) items_.emplace_back(c);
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
    std::optional<int> take() EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        while (items_.empty()) cv_.wait(lk.native());
        std::optional<int> item = items_.front();
        items_.pop_front();
        return item;
    }

private:
    Mutex m_;
    std::condition_variable cv_;
    std::deque<std::optional<int>> items_ GUARDED_BY(m_);
};

}  // namespace torvane
