// SPDX-License-Identifier: MIT
#pragma once
// The idle figures of the bridge: CPU time and wake-ups (context switches) of the whole
// process and of each of its threads while the panel is quiet and the simulator connected,
// and, in the same run, the cost of the key loop the bridge used to have (a 1 ms sleep and
// a non-blocking panel read, a thousand times a second) and of a bare 50 ms wait, measured
// the same way.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "panel/hid_device.hpp"

namespace bench {

struct ThreadIdle {
    pid_t tid = 0;
    std::string name;
    std::string role;  // "bridge", "benchmark" or "reference"
    double wakeups_per_s = 0;      // voluntary context switches
    double preempted_per_s = 0;    // involuntary ones
    double cpu_percent = 0;        // of one core
    bool whole_window = true;      // false: started or ended inside the window
};

struct IdleWindow {
    double seconds = 0;
    double cpu_percent = 0;       // the whole process, of one core
    double switches_per_s = 0;    // the whole process, voluntary and involuntary
    std::vector<ThreadIdle> threads;

    // Sums over the threads of one role.
    double role_cpu_percent(const std::string& role) const;
    double role_switches_per_s(const std::string& role) const;
};

struct IdleFigures {
    IdleWindow bridge;          // the bridge alone, idle
    IdleWindow with_reference;  // the same, with the old key loop running beside it
    IdleWindow with_floor;      // the same, with a thread that only waits 50 ms at a time
};

// Measures three windows of `seconds` each: the idle process as it is, then with a thread
// that polls `reference_panel` like the old key loop, then with a thread that does nothing
// but wait 50 ms at a time. benchmark_threads are the
// benchmark's own (its main thread and its simulator peer); every other thread that is
// not the reference one is the bridge's.
IdleFigures measure_idle(double seconds, const std::set<pid_t>& benchmark_threads, torvane::HidDevice& reference_panel);

void print_idle_figures(const IdleFigures& figures);

class ThreadCountSampler;
// The bridge's threads by name (from the idle window) and their number as sampled during
// the screen figures of `frames` pages.
void print_thread_census(const IdleWindow& idle, const ThreadCountSampler& census, int frames);

}  // namespace bench
