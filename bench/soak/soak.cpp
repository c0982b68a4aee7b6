// SPDX-License-Identifier: MIT
// The whole program for a long while: the real torvane between the virtual panel and the
// simulator emulator, with a screen row changed every 50 ms, a light word and a key press
// every 100 ms and the emulator going down for 2 s every `restart` seconds. Every 10 s it
// prints torvane's resident memory, threads and open descriptors; at the end the spread of
// each after the first minute, and the keys pressed against the key lines received.
// Usage: torvane_soak [minutes=30] [restart_seconds=300] [sample_seconds=10]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "control/panel_control.hpp"
#include "psx_sim/psx_sim_server.hpp"
#include "wire/unix_socket.hpp"

using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using torvane::e2e::ChildProcess;

namespace {

// Scans /proc/<pid>/status for the "VmRSS:" line; atol starts just past the six-character tag,
// skips the padding and stops at the " kB" unit, so "VmRSS:   10240 kB" gives 10240. It gives 0
// when the line is missing or the file cannot be read, for example once the process has exited.
long rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Counts the entries under /proc/<pid>/<what>: "task" gives threads and "fd" gives open
// descriptors. If the directory cannot be opened, or an increment fails, the count so far is
// returned, which is 0 for a missing process.
long entries(pid_t pid, const char* what) {
    std::error_code ec;
    long n = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/" + what, ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

// One printed row; minute is fractional time since the loop began, so a sample after 90 s has
// minute 1.5.
struct Sample {
    double minute;
    long rss, threads, fds;
};

}  // namespace

// Arguments go through atof, so text that is not a number reads as 0.
int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double restart_s = argc > 2 ? std::atof(argv[2]) : 300.0;
    const double sample_s = argc > 3 ? std::atof(argv[3]) : 10.0;

    char tmpl[] = "/tmp/torvane-soak-XXXXXX";
    // mkdtemp replaces the XXXXXX in tmpl itself, so dir holds the real folder name from here on.
    if (::mkdtemp(tmpl) == nullptr) return 1;
    const fs::path dir = tmpl;
    const std::string panel_socket = (dir / "panel.sock").string();

    torvane::psx_sim::PsxSimServer sim;
    sim.start();
    ChildProcess panel_process({VIRTUAL_PANEL_EXE, "--headless", "--no-stdin", "--socket", panel_socket, "--pid", "BB37"},
                               {{"QT_QPA_PLATFORM", "offscreen"}}, dir / "virtual_panel.out", dir);
    torvane::vpanel::VirtualPanelControl panel(torvane::vpanel::control_socket_path(panel_socket));
    if (!panel.connect(30.0)) {
        std::fprintf(stderr, "the virtual panel did not start\n");
        return 1;
    }
    fs::copy_file(TORVANE_EXE, dir / "torvane", fs::copy_options::overwrite_existing);
    // The settings file points torvane at the emulator's loopback port, which is only known once
    // sim.start() has run.
    std::ofstream(dir / "torvane.ini") << "[PSX]\nhost = 127.0.0.1\nport = " << sim.port() << "\n";
    ChildProcess program({(dir / "torvane").string()},
                         {{"QT_QPA_PLATFORM", "offscreen"},
                          {"LD_LIBRARY_PATH", VIRTUAL_HID_DIR},
                          {"TORVANE_VIRTUAL_PANEL", panel_socket}},
                         dir / "torvane.out", dir);
    // Waits up to 60 s for torvane's first connection to the emulator.
    if (!sim.wait_for_connections(1, 60s)) {
        std::fprintf(stderr, "torvane did not connect\n");
        return 1;
    }
    const pid_t pid = program.pid();
    std::printf("soak: %.1f min, restart every %.0f s, sample every %.0f s\n", minutes, restart_s, sample_s);
    std::printf("%8s %10s %8s %6s %8s %8s\n", "minute", "rss_kib", "threads", "fds", "keys", "received");

    const auto start = steady_clock::now();
    const auto end = start + duration_cast<steady_clock::duration>(duration<double>(minutes * 60));
    // Row, key and sample deadlines start at start, so the first pass does all three at once; the
    // first restart comes one full period later.
    auto next_row = start, next_key = start;
    auto next_restart = start + duration_cast<steady_clock::duration>(duration<double>(restart_s));
    auto next_sample = start;
    std::vector<Sample> samples;
    long keys = 0, restarts = 0;
    // Counts every received line beginning with "Qh"; it is compared with the key count as presses
    // against key lines received.
    const auto key_lines = [&] {
        long n = 0;
        for (const auto& l : sim.received_lines()) n += l.line.rfind("Qh", 0) == 0;
        return n;
    };
    // i counts passes, not events, so the row number 1 + i % 12 and the light word follow the pass
    // count. Deadlines advance by a fixed step rather than from now, so a late pass is made up by
    // the next passes, which then sleep not at all.
    for (int i = 0; steady_clock::now() < end; ++i) {
        const auto now = steady_clock::now();
        if (now >= next_row) {
            sim.set_row('L', 1 + i % 12, "SOAK " + std::to_string(i));
            next_row += 50ms;
        }
        if (now >= next_key) {
            // (i / 2) % 2 flips the light word between 0 and 1 every two passes.
            sim.set_light_word('L', (i / 2) % 2 ? 0x1 : 0x0);
            // Letters cycle A to Z by the number of presses so far, each held for 0.03.
            panel.press(std::string(1, static_cast<char>('A' + keys % 26)), 0.03);
            ++keys;
            next_key += 100ms;
        }
        if (now >= next_restart) {
            sim.go_down_for(2s);
            ++restarts;
            next_restart += duration_cast<steady_clock::duration>(duration<double>(restart_s));
        }
        if (now >= next_sample) {
            Sample s{duration<double>(now - start).count() / 60, rss_kib(pid), entries(pid, "task"), entries(pid, "fd")};
            samples.push_back(s);
            std::printf("%8.2f %10ld %8ld %6ld %8ld %8ld\n", s.minute, s.rss, s.threads, s.fds, keys, key_lines());
            std::fflush(stdout);
            next_sample += duration_cast<steady_clock::duration>(duration<double>(sample_s));
        }
        // next_restart is left out of the wake-up, so a restart fires at the next row, key or
        // sample deadline, at most 50 ms late.
        std::this_thread::sleep_until(std::min({next_row, next_key, next_sample}));
    }
    std::this_thread::sleep_for(10s);  // the keys still queued after the last restart
    const long received = key_lines();
    // Taken before the stop, so the summary tells whether torvane was still running when the soak
    // ended.
    const bool alive = program.running();
    program.stop(15s);
    panel_process.stop(10s);
    sim.stop();
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::vector<Sample> warm;
    for (const auto& s : samples) {
        // Runs shorter than 2 minutes keep every sample; longer ones drop the first minute.
        if (s.minute >= 1.0 || minutes < 2) warm.push_back(s);
    }
    if (warm.empty()) warm = samples;
    // Returns the (lowest, highest) of the given field over the warm samples.
    auto spread = [&](auto field) {
        long lo = field(warm.front()), hi = lo;
        for (const auto& s : warm) lo = std::min(lo, field(s)), hi = std::max(hi, field(s));
        return std::make_pair(lo, hi);
    };
    const auto [rss_lo, rss_hi] = spread([](const Sample& s) { return s.rss; });
    const auto [thr_lo, thr_hi] = spread([](const Sample& s) { return s.threads; });
    const auto [fd_lo, fd_hi] = spread([](const Sample& s) { return s.fds; });
    std::printf("after warm-up: rss %ld..%ld KiB, threads %ld..%ld, fds %ld..%ld\n", rss_lo, rss_hi, thr_lo, thr_hi,
                fd_lo, fd_hi);
    std::printf("restarts %ld, keys pressed %ld, key lines received %ld, torvane %s\n", restarts, keys, received,
                alive ? "running" : "ENDED");
    // 0 when torvane outlived the soak, 2 when it had ended; 1 is left for set-up failures.
    return alive ? 0 : 2;
}
