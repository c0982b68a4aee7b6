// SPDX-License-Identifier: MIT
#pragma once
// Every line the server received, with its arrival time and client, in arrival order.
// Written by the client threads, read and awaited by any thread; one mutex guards the list.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace torvane::psx_sim {

struct ReceivedLine {
    std::chrono::steady_clock::time_point time;  // when the read that completed it returned
    int client_id = 0;                           // 1 for the first connection, then counting up
    std::string line;                            // without its LF and trailing CRs
    bool understood = false;                     // false: malformed or not for us, and ignored
};

using LinePredicate = std::function<bool(const ReceivedLine&)>;

class ReceivedLog {
public:
    void add(ReceivedLine entry);
    std::vector<ReceivedLine> snapshot() const;
    std::size_t size() const;
    void clear();
    // The first entry at index from_index or later that matches, waiting up to timeout for it.
    std::optional<ReceivedLine> wait_for(const LinePredicate& match, std::chrono::milliseconds timeout,
                                         std::size_t from_index = 0) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<ReceivedLine> entries_;  // guarded by mutex_
};

}  // namespace torvane::psx_sim
