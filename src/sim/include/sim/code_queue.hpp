#pragma once
// The unbounded FIFO of key codes from the bridge loop to the send thread, with an end
// marker that stops the taker. Threads: any number of putters, one taker; m_ guards items_.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

namespace torvane {

class CodeQueue {
public:
    void put(int code) { put_all(std::span<const int>(&code, 1)); }
    // All codes go in together, so no other putter's code lands between them.
    void put_all(std::span<const int> codes) {
        {
            std::lock_guard lk(m_);
            for (int c : codes) items_.emplace_back(c);
        }
        cv_.notify_one();
    }
    void put_end() {
        {
            std::lock_guard lk(m_);
            items_.emplace_back(std::nullopt);
        }
        cv_.notify_one();
    }
    // Waits as long as needed; nullopt is the end marker.
    std::optional<int> take() {
        std::unique_lock lk(m_);
        cv_.wait(lk, [this] { return !items_.empty(); });
        std::optional<int> item = items_.front();
        items_.pop_front();
        return item;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::optional<int>> items_;
};

}  // namespace torvane
