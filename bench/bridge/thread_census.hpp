// SPDX-License-Identifier: MIT
#pragma once
// The threads of this process as Linux shows them in /proc/self/task: name, context
// switches and CPU time of each, and a sampler of their number over a span of time.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct ThreadSample {
    pid_t tid = 0;
    std::string name;       // /proc/self/task/<tid>/comm
    long voluntary = 0;     // the thread gave up the CPU: it went to sleep and later woke up
    long involuntary = 0;   // the scheduler took the CPU away
    double cpu_seconds = 0; // run time on a CPU
};

pid_t current_tid();
std::set<pid_t> thread_ids();
std::vector<ThreadSample> sample_threads();

// Counts the threads of the process every period on a thread of its own, leaving out the
// given ones and itself, from construction until stop(): catches threads that live only
// a short while (a timer thread per row lives at least a debounce).
class ThreadCountSampler {
public:
    ThreadCountSampler(std::set<pid_t> left_out, std::chrono::milliseconds period);
    ~ThreadCountSampler();
    void stop();

    std::size_t min() const { return min_; }
    std::size_t max() const { return max_; }
    std::size_t samples() const { return samples_; }
    // Every name seen among the counted threads.
    const std::set<std::string>& names() const { return names_; }

private:
    void run();

    std::set<pid_t> left_out_;
    std::chrono::milliseconds period_;
    std::atomic<bool> stop_{false};
    std::size_t min_ = static_cast<std::size_t>(-1);
    std::size_t max_ = 0;
    std::size_t samples_ = 0;
    std::set<std::string> names_;
    std::thread thread_;
};

}  // namespace bench
