// SPDX-License-Identifier: MIT
#include "thread_census.hpp"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace bench {

namespace {

// For example, tid 1234 and "comm" give "/proc/self/task/1234/comm".
std::string task_file(pid_t tid, const char* name) {
    return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

// A thread that has already ended leaves the file unopened, so the name comes back empty.
std::string thread_name(pid_t tid) {
    std::ifstream in(task_file(tid, "comm"));
    std::string name;
    std::getline(in, name);
    return name;
}

// Run time in seconds: schedstat's first field (nanoseconds), else stat's user and system
// ticks, which are too coarse for an idle thread.
double thread_cpu_seconds(pid_t tid) {
    {
        // The first stream sits in its own block, so it is closed before the stat file is opened.
        std::ifstream in(task_file(tid, "schedstat"));
        unsigned long long ns = 0;
        if (in >> ns) return static_cast<double>(ns) / 1e9;
    }
    std::ifstream in(task_file(tid, "stat"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in stat is in parentheses and may itself hold spaces or ')', so the last ')' is the
    // one that closes it.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    std::vector<std::string> fields;
    // Skipping ") " makes fields[0] the state, field 3, so fields[11] and fields[12] are fields 14
    // and 15.
    std::size_t pos = close + 2;
    while (pos < text.size() && fields.size() < 13) {
        const auto end = text.find(' ', pos);
        fields.push_back(text.substr(pos, end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    if (fields.size() < 13) return 0;
    const double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
    // For example, 250 ticks at 100 ticks a second give 2.5 s.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Outputs stay as passed when a line is missing; 24 and 27 are the lengths of the two prefixes.
void read_switches(pid_t tid, long& voluntary, long& involuntary) {
    std::ifstream in(task_file(tid, "status"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) voluntary = std::atol(line.c_str() + 24);
        if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) involuntary = std::atol(line.c_str() + 27);
    }
}

}  // namespace

pid_t current_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The "." and ".." entries are skipped; the set is empty if the directory cannot be opened.
std::set<pid_t> thread_ids() {
    std::set<pid_t> ids;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            ids.insert(static_cast<pid_t>(std::atol(entry->d_name)));
        }
        ::closedir(dir);
    }
    return ids;
}

// A thread that ends between the listing and its reads comes back with an empty name and zero
// counts.
std::vector<ThreadSample> sample_threads() {
    std::vector<ThreadSample> out;
    for (const pid_t tid : thread_ids()) {
        ThreadSample s;
        s.tid = tid;
        s.name = thread_name(tid);
        read_switches(tid, s.voluntary, s.involuntary);
        s.cpu_seconds = thread_cpu_seconds(tid);
        out.push_back(std::move(s));
    }
    return out;
}

// thread_ is the last member, so every field that run() uses is initialised before the thread
// starts.
ThreadCountSampler::ThreadCountSampler(std::set<pid_t> left_out, std::chrono::milliseconds period)
    : left_out_(std::move(left_out)), period_(period), thread_([this] { run(); }) {}

ThreadCountSampler::~ThreadCountSampler() { stop(); }

// The joinable check makes a second call, such as the destructor's after an explicit stop(), do
// nothing.
void ThreadCountSampler::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void ThreadCountSampler::run() {
    const pid_t self = current_tid();
    std::set<pid_t> named;  // names are read once a thread, to keep the sampling light
    while (!stop_.load()) {
        std::size_t n = 0;
        for (const pid_t tid : thread_ids()) {
            if (tid == self || left_out_.contains(tid)) continue;
            ++n;
            if (named.insert(tid).second) names_.insert(thread_name(tid));
        }
        // These counters are written by the sampling thread without a lock; stop() joins it, so
        // they are read only after that.
        min_ = std::min(min_, n);
        max_ = std::max(max_, n);
        ++samples_;
        std::this_thread::sleep_for(period_);
    }
}

}  // namespace bench
