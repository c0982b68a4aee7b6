// SPDX-License-Identifier: MIT
#include "idle_figures.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include "thread_census.hpp"

namespace bench {

namespace {

using namespace std::chrono;

struct ProcessTimes {
    double cpu_seconds = 0;
    long switches = 0;
};

ProcessTimes process_times() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return ProcessTimes{static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
                        u.ru_nvcsw + u.ru_nivcsw};
}

// A thread of the benchmark that repeats `step` until stopped, measured beside the bridge.
class ReferenceLoop {
public:
    explicit ReferenceLoop(std::function<void()> step) : step_(std::move(step)) {
        thread_ = std::thread([this] {
            tid_ = current_tid();
            started_ = true;
            while (!stop_.load()) step_();
        });
        while (!started_.load()) std::this_thread::yield();
    }
    ~ReferenceLoop() {
        stop_ = true;
        thread_.join();
    }
    pid_t tid() const { return tid_.load(); }

private:
    std::function<void()> step_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> started_{false};
    std::atomic<pid_t> tid_{0};
    std::thread thread_;
};

// Reads every thread's /proc figures and the process's getrusage totals before and after sleeping,
// then turns each difference into a rate over the measured wall time; with reference_tid 0 no
// thread gets the role "reference".
IdleWindow measure_window(double seconds, const std::set<pid_t>& benchmark_threads, pid_t reference_tid) {
    // The /proc reads lie outside the process's figures' span.
    const auto before = sample_threads();
    const ProcessTimes p0 = process_times();
    const auto w0 = steady_clock::now();
    std::this_thread::sleep_for(duration<double>(seconds));
    const ProcessTimes p1 = process_times();
    // The span is measured rather than taken from `seconds`, because the sleep can overrun and
    // every rate below divides by the span that really passed.
    const double wall = duration<double>(steady_clock::now() - w0).count();
    const auto after = sample_threads();

    IdleWindow w;
    w.seconds = wall;
    // For example, 0.01 s of CPU over a 10 s window gives 0.1 % of one core.
    w.cpu_percent = 100.0 * (p1.cpu_seconds - p0.cpu_seconds) / wall;
    w.switches_per_s = static_cast<double>(p1.switches - p0.switches) / wall;

    std::map<pid_t, ThreadSample> start;
    for (const auto& s : before) start[s.tid] = s;
    std::set<pid_t> seen_after;
    for (const auto& s : after) {
        seen_after.insert(s.tid);
        ThreadIdle t;
        t.tid = s.tid;
        t.name = s.name;
        // The reference id is tested first, so the reference loop's thread is never counted as a
        // benchmark or bridge thread.
        t.role = s.tid == reference_tid ? "reference" : benchmark_threads.contains(s.tid) ? "benchmark" : "bridge";
        const auto it = start.find(s.tid);
        // A thread missing from the first sample started inside the window: it is measured from
        // zero, so its whole life's counts fall into the rates, and whole_window marks that.
        const ThreadSample zero{};
        const ThreadSample& s0 = it != start.end() ? it->second : zero;
        t.whole_window = it != start.end();
        t.wakeups_per_s = static_cast<double>(s.voluntary - s0.voluntary) / wall;
        t.preempted_per_s = static_cast<double>(s.involuntary - s0.involuntary) / wall;
        t.cpu_percent = 100.0 * (s.cpu_seconds - s0.cpu_seconds) / wall;
        w.threads.push_back(std::move(t));
    }
    // Threads in the first sample but not the second get a row with zero rates, so they still show
    // in the table and the census names.
    for (const auto& s : before) {
        if (seen_after.contains(s.tid)) continue;
        ThreadIdle t;  // ended inside the window: its counts went with it
        t.tid = s.tid;
        t.name = s.name;
        t.role = benchmark_threads.contains(s.tid) ? "benchmark" : "bridge";
        t.whole_window = false;
        w.threads.push_back(std::move(t));
    }
    return w;
}

// On Linux the main thread's id equals the process id, so that benchmark thread is the main one
// and any other is labelled the peer.
std::string role_label(const ThreadIdle& t) {
    if (t.role != "benchmark") return t.role;
    return t.tid == getpid() ? "benchmark: main thread" : "benchmark: simulator peer";
}

void print_threads(const IdleWindow& w) {
    std::printf("  %-7s %-16s %-26s %10s %12s %10s %9s\n", "tid", "thread", "role", "wake-ups/s", "i.e. every", "preempt/s",
                "% core");
    auto threads = w.threads;
    // Rows group by role in string order ("benchmark", "bridge", "reference"), then by thread id
    // within a role.
    std::stable_sort(threads.begin(), threads.end(), [](const ThreadIdle& a, const ThreadIdle& b) {
        return a.role != b.role ? a.role < b.role : a.tid < b.tid;
    });
    for (const auto& t : threads) {
        // The period hints at the cause: a 50 ms one is a poll or a stop check, a 1 s one a
        // receive time-out.
        char period[32] = "-";
        // For example, 20 wake-ups a second print as "50 ms"; a thread with none keeps "-", so
        // nothing is divided by zero.
        if (t.wakeups_per_s > 0) std::snprintf(period, sizeof period, "%.0f ms", 1000.0 / t.wakeups_per_s);
        std::printf("  %-7d %-16s %-26s %10.1f %12s %10.1f %9.3f%s\n", static_cast<int>(t.tid), t.name.c_str(),
                    role_label(t).c_str(), t.wakeups_per_s, period, t.preempted_per_s, t.cpu_percent,
                    t.whole_window ? "" : "  (not there the whole time)");
    }
}

}  // namespace

// These per-role sums come from each thread's /proc figures, not from getrusage, so they need not
// add up to the window's whole-process cpu_percent.
double IdleWindow::role_cpu_percent(const std::string& role) const {
    double sum = 0;
    for (const auto& t : threads)
        if (t.role == role) sum += t.cpu_percent;
    return sum;
}

// Both kinds of context switch are added, matching the whole-process switches_per_s.
double IdleWindow::role_switches_per_s(const std::string& role) const {
    double sum = 0;
    for (const auto& t : threads)
        if (t.role == role) sum += t.wakeups_per_s + t.preempted_per_s;
    return sum;
}

// The three windows run one after another, each with its own ReferenceLoop, so a run takes about
// three times `seconds` plus two 200 ms pauses.
IdleFigures measure_idle(double seconds, const std::set<pid_t>& benchmark_threads, torvane::HidDevice& reference_panel) {
    IdleFigures f;
    f.bridge = measure_window(seconds, benchmark_threads, 0);
    {
        // What the key loop did before it read by event: a non-blocking read of the panel,
        // then a 1 ms sleep, over and over.
        reference_panel.set_nonblocking(true);
        // The loop lives only in this block: leaving it stops and joins the thread, so it is gone
        // before the next window begins.
        ReferenceLoop polling([&reference_panel] {
            std::array<std::uint8_t, 64> buf{};
            (void)reference_panel.read(buf);
            std::this_thread::sleep_for(1ms);
        });
        std::this_thread::sleep_for(200ms);  // past its start
        f.with_reference = measure_window(seconds, benchmark_threads, polling.tid());
    }
    {
        // Nothing but a timed wait of 50 ms, the key read's longest: what one thread's stop
        // check costs on this machine before the bridge does any work in it.
        ReferenceLoop waiting([] { std::this_thread::sleep_for(50ms); });
        std::this_thread::sleep_for(200ms);
        f.with_floor = measure_window(seconds, benchmark_threads, waiting.tid());
    }
    return f;
}

// The bridge-alone window is printed whole and split by role; for the two reference windows the
// reference thread's own figures come first, and only the polling window adds its whole-process
// totals.
void print_idle_figures(const IdleFigures& f) {
    const IdleWindow& b = f.bridge;
    const IdleWindow& r = f.with_reference;
    std::printf("idle cost       (%.0f s):        %.3f %% of one core, whole process  (target <= 0.1 %%)\n", b.seconds,
                b.cpu_percent);
    std::printf("idle wake-ups   (%.0f s):        %.1f context switches a second, whole process  (target <= 40)\n",
                b.seconds, b.switches_per_s);
    std::printf("                                 bridge's threads %.3f %% and %.1f a second; the benchmark's own "
                "%.3f %% and %.1f a second\n",
                b.role_cpu_percent("bridge"), b.role_switches_per_s("bridge"), b.role_cpu_percent("benchmark"),
                b.role_switches_per_s("benchmark"));
    std::printf("old 1 kHz key loop, same run (%.0f s): %.3f %% of one core and %.1f context switches a second "
                "(that thread alone; whole process with it %.3f %%, %.1f a second)\n",
                r.seconds, r.role_cpu_percent("reference"), r.role_switches_per_s("reference"), r.cpu_percent,
                r.switches_per_s);
    const IdleWindow& w = f.with_floor;
    std::printf("a bare 50 ms wait, same run (%.0f s): %.3f %% of one core and %.1f context switches a second "
                "(a thread that only waits 50 ms at a time: the floor of the key read's stop check here)\n",
                w.seconds, w.role_cpu_percent("reference"), w.role_switches_per_s("reference"));
    std::printf("idle threads, bridge alone (wake-ups: voluntary context switches; preempt: involuntary):\n");
    print_threads(b);
}

// Names come from the idle window's threads of role "bridge" only; n++ yields 0 for the first, so
// no comma goes before it.
void print_thread_census(const IdleWindow& idle, const ThreadCountSampler& census, int frames) {
    std::string names;
    int n = 0;
    for (const auto& t : idle.threads) {
        if (t.role != "bridge") continue;
        names += (n++ ? ", " : "") + std::string("\"") + t.name + "\"";
    }
    std::printf("bridge threads  (idle):         %d: %s\n", n, names.c_str());
    std::string seen;
    for (const auto& name : census.names()) seen += (seen.empty() ? "" : ", ") + std::string("\"") + name + "\"";
    std::printf("bridge threads  (%4d frames):  min %zu  max %zu over %zu samples every 5 ms; names seen: %s\n", frames,
                census.min(), census.max(), census.samples(), seen.c_str());
}

}  // namespace bench
