// SPDX-License-Identifier: MIT
// Speed figures of the whole bridge run: the real run with the in-memory panel behind the
// HID seam and a real TCP peer on 127.0.0.1.
//   key latency:    key report available to the panel read -> key line received by the peer
//   screen latency: last screen row sent by the peer -> last frame report written, minus the
//                   50 ms debounce
//   idle cost:      process CPU time per second of wall time, panel quiet, peer connected
//   idle wake-ups:  context switches (voluntary and involuntary) of all the process's
//                   threads per second over the same span, then per thread (idle_figures),
//                   and the same for the old 1 kHz key loop run beside it afterwards
//   threads:        the bridge's threads by name, and their number sampled during the
//                   screen figures (thread_census)
//   key latency under a flood (with --flood N, after the figures above): the same for N
//                   presses while a thread of the peer floods the same connection with
//                   malformed lines and a few screen rows as fast as loopback takes them;
//                   also the bytes flooded and the process's peak resident memory (VmHWM)
//   key latency under CPU load (with --cpu-load N, last): the same for N presses while two
//                   threads of the benchmark spin at normal priority, so both cores of the
//                   project's machine are taken, as a running simulator takes them
// Usage: bridge_latency [presses] [frames] [idle_seconds] [--flood N] [--cpu-load N]
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge_run.hpp"
#include "core/constants.hpp"
#include "core/platform/thread_name.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/settings_model.hpp"
#include "core/stop.hpp"
#include "core/status_log.hpp"
#include "idle_figures.hpp"
#include "memory_panel.hpp"
#include "psx_test_server.hpp"
#include "thread_census.hpp"

using namespace std::chrono;
using namespace std::chrono_literals;
using torvane::testing::PsxTestServer;
using torvane::testing::MemoryHidBackend;
using torvane::testing::MemoryPanel;

namespace {

// Threads that spin beside the bridge for the figure under CPU load: one per core of the
// project's machine.
constexpr int BUSY_THREADS = 2;

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto idx = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(idx, v.size() - 1)];
}

// Peak resident memory of this process in KiB (VmHWM), 0 when unknown.
long peak_rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// One piece of a flood: lines without "=", huge values (below and above the 64 KiB line
// bound), invalid UTF-8, stray bytes, empty and carriage-return lines, now and then a
// valid screen row so the relay has real work among the rubbish.
std::string flood_piece(std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 19), byte(0, 255), small(1, 400), big(1000, 150000), var(0, 999),
        row(62, 75);
    switch (kind(rng)) {
        case 0:
        case 1:
        case 2:
            return "this line has no equals sign " + std::to_string(var(rng)) + "\n";
        case 3:
            return "Qs" + std::to_string(var(rng)) + "=" + std::string(static_cast<std::size_t>(big(rng)), 'V') + "\n";
        case 4:
        case 5:
        case 6:
            return "Qs" + std::to_string(var(rng)) + "=\xff\xfe\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80 \xe2\x82\n";
        case 7:
        case 8:
        case 9: {
            std::string out;
            const int n = small(rng);
            for (int i = 0; i < n; ++i) {
                const char c = static_cast<char>(byte(rng));
                out += c == '\n' ? ' ' : c;
            }
            return out + "\n";
        }
        case 10:
        case 11:
            return "=\n\r\n\n==\nQi\nQs=\n";
        case 12:
        case 13:
            return "Qi" + std::to_string(var(rng)) + "=" + std::string(static_cast<std::size_t>(small(rng)), '9') + "\r\r\n";
        case 14:
            return "Qs" + std::to_string(row(rng)) + "=FLOOD ROW " + std::to_string(var(rng)) + "\n";
        default:
            return "Qx" + std::to_string(var(rng)) + "=" + std::to_string(byte(rng)) + "\n";
    }
}

// Writes text whole to fd, waiting for room at most 100 ms at a time so that a stop is seen;
// the bytes written, short only when stopped or the connection failed.
std::size_t send_all(int fd, const std::string& text, const std::atomic<bool>& stop) {
    std::size_t sent = 0;
    while (sent < text.size() && !stop.load()) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

}  // namespace

int main(int argc, char** argv) {
    int flood_presses = 0;
    int load_presses = 0;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--flood") == 0 && i + 1 < argc) {
            flood_presses = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--cpu-load") == 0 && i + 1 < argc) {
            load_presses = std::atoi(argv[++i]);
        } else {
            args.push_back(argv[i]);
        }
    }
    const int presses = args.size() > 0 ? std::atoi(args[0]) : 1000;
    const int frames = args.size() > 1 ? std::atoi(args[1]) : 200;
    const double idle_seconds = args.size() > 2 ? std::atof(args[2]) : 10.0;

    PsxTestServer server;
    const auto dir = std::filesystem::temp_directory_path() / ("torvane-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    torvane::SessionState session;
    session.status.set_sink([](const std::string&) {});  // the figures are the only output
    session.settings.set_file(dir / "torvane.ini");
    std::ofstream(dir / "torvane.ini") << "[PSX]\nport = " << server.port() << "\n";
    load_settings(session);  // as the program does when it starts

    MemoryHidBackend backend;
    auto panel = backend.plug(0xBB37);
    torvane::BridgeRunOptions options{torvane::steady_timer_clock(), backend};
    options.display_sleep = [](double) {};
    options.welcome_seconds = 0.0;
    const auto benchmark_threads = bench::thread_ids();  // main thread and the peer's
    torvane::StopSource stop;
    std::thread bridge([&] {
        torvane::set_current_thread_name(torvane::BRIDGE_THREAD_NAME);  // as the program names it
        torvane::bridge_main(session, stop.get_token(), options);
    });
    if (!server.wait_for_lines(1, 20s)) {
        std::fprintf(stderr, "the bridge did not connect\n");
        return 1;
    }
    std::this_thread::sleep_for(200ms);

    // Key latency: line-select keys count from their first report; twelve of them in turn
    // keep every key clear of its 0.1 s cooldown, and 25 ms between presses clears the pacing.
    std::vector<double> key_ms;
    for (int i = 0; i < presses; ++i) {
        const int lsk = i % 12;
        const std::pair<int, int> pos{1 + lsk / 8, lsk % 8};
        const std::size_t before = server.lines().size();
        const auto t0 = steady_clock::now();
        panel->push_report(MemoryPanel::key_report({pos}));
        panel->push_report(MemoryPanel::key_report({}));
        if (!server.wait_for_lines(before + 1, 2s)) {
            std::fprintf(stderr, "key %d lost\n", i);
            return 1;
        }
        key_ms.push_back(duration<double, std::milli>(server.lines()[before].at - t0).count());
        std::this_thread::sleep_for(25ms);
    }

    // Screen latency: a page of 14 rows in one burst; the frame's last report closes it.
    std::vector<double> screen_ms;
    bench::ThreadCountSampler census(benchmark_threads, 5ms);
    for (int i = 0; i < frames; ++i) {
        std::string page;
        for (int r = 0; r < 14; ++r) page += "Qs" + std::to_string(62 + r) + "=PAGE " + std::to_string(i) + " ROW " + std::to_string(r) + "\n";
        const std::size_t before = panel->written_count();
        const auto t0 = steady_clock::now();
        server.send(page);
        // A frame of one-byte characters is 16 reports.
        if (!panel->wait_for([&](const auto& w) { return w.size() >= before + 16; }, 2s)) {
            std::fprintf(stderr, "frame %d lost\n", i);
            return 1;
        }
        const auto written = panel->written();
        screen_ms.push_back(duration<double, std::milli>(written[before + 15].at - t0).count() - 50.0);
        std::this_thread::sleep_for(100ms);
    }
    census.stop();

    // Idle cost, then the old key loop's beside it on a panel of its own.
    std::this_thread::sleep_for(500ms);
    const auto reference_panel = std::make_shared<MemoryPanel>();
    const auto idle = bench::measure_idle(idle_seconds, benchmark_threads, *reference_panel);

    // Key latency under a flood: the flood runs on its own thread through a descriptor of its
    // own on the peer's connection, so the peer's receiving side never waits for it.
    std::vector<double> flood_key_ms;
    long long flooded = 0;
    double flood_seconds = 0.0;
    const long rss_before_flood = peak_rss_kib();
    if (flood_presses > 0) {
        const int fd = server.duplicate_connection();
        if (fd < 0) {
            std::fprintf(stderr, "no connection to flood\n");
            return 1;
        }
        std::atomic<bool> stop_flood{false};
        std::atomic<long long> flood_bytes{0};
        std::thread flood([&] {
            std::mt19937 rng(4242);
            // First 10 MB without a line feed, then lines as fast as the connection takes them.
            const std::string no_feed(1 << 20, 'Z');
            for (int i = 0; i < 10 && !stop_flood.load(); ++i)
                flood_bytes += static_cast<long long>(send_all(fd, no_feed, stop_flood));
            flood_bytes += static_cast<long long>(send_all(fd, "\n", stop_flood));
            while (!stop_flood.load()) {
                std::string chunk;
                while (chunk.size() < 256 * 1024) chunk += flood_piece(rng);
                const std::size_t sent = send_all(fd, chunk, stop_flood);
                flood_bytes += static_cast<long long>(sent);
                if (sent < chunk.size() && !stop_flood.load()) {
                    std::fprintf(stderr, "the flood's connection failed\n");
                    return;
                }
            }
        });
        const std::size_t flood_from = server.lines().size();
        const auto f0 = steady_clock::now();
        std::this_thread::sleep_for(200ms);  // the 10 MB without a line feed is on its way
        bool lost = false;
        for (int i = 0; i < flood_presses; ++i) {
            const int lsk = i % 12;
            const std::pair<int, int> pos{1 + lsk / 8, lsk % 8};
            const std::size_t before = server.lines().size();
            const auto t0 = steady_clock::now();
            panel->push_report(MemoryPanel::key_report({pos}));
            panel->push_report(MemoryPanel::key_report({}));
            if (!server.wait_for_lines(before + 1, 10s)) {
                std::fprintf(stderr, "key %d lost under the flood\n", i);
                lost = true;
                break;
            }
            flood_key_ms.push_back(duration<double, std::milli>(server.lines()[before].at - t0).count());
            std::this_thread::sleep_for(25ms);
        }
        stop_flood = true;
        flood.join();
        close(fd);
        flood_seconds = duration<double>(steady_clock::now() - f0).count();
        flooded = flood_bytes.load();
        if (lost) return 1;
        // Every line out is a key line, one a press: the rubbish got no answer and no key twice.
        std::this_thread::sleep_for(200ms);
        const auto out = server.lines();
        const auto keys = std::count_if(out.begin() + static_cast<std::ptrdiff_t>(flood_from), out.end(),
                                        [](const auto& l) { return l.text.rfind("Qh", 0) == 0; });
        if (keys != flood_presses || out.size() - flood_from != static_cast<std::size_t>(flood_presses)) {
            std::fprintf(stderr, "%zu lines with %ld key lines for %d presses under the flood\n", out.size() - flood_from,
                         static_cast<long>(keys), flood_presses);
            return 1;
        }
        if (server.connections() != 1) {
            std::fprintf(stderr, "the bridge reconnected %d times under the flood\n", server.connections() - 1);
            return 1;
        }
    }

    // Key latency under CPU load: two threads that never wait, at the bridge's own priority.
    std::vector<double> load_key_ms;
    if (load_presses > 0) {
        std::atomic<bool> stop_load{false};
        std::vector<std::thread> busy;
        for (int b = 0; b < BUSY_THREADS; ++b) {
            busy.emplace_back([&stop_load] {
                volatile std::uint64_t spins = 0;
                while (!stop_load.load(std::memory_order_relaxed)) spins = spins + 1;
            });
        }
        std::this_thread::sleep_for(200ms);
        bool lost = false;
        for (int i = 0; i < load_presses; ++i) {
            const int lsk = i % 12;
            const std::pair<int, int> pos{1 + lsk / 8, lsk % 8};
            const std::size_t before = server.lines().size();
            const auto t0 = steady_clock::now();
            panel->push_report(MemoryPanel::key_report({pos}));
            panel->push_report(MemoryPanel::key_report({}));
            if (!server.wait_for_lines(before + 1, 10s)) {
                std::fprintf(stderr, "key %d lost under CPU load\n", i);
                lost = true;
                break;
            }
            load_key_ms.push_back(duration<double, std::milli>(server.lines()[before].at - t0).count());
            std::this_thread::sleep_for(25ms);
        }
        stop_load = true;
        for (auto& t : busy) t.join();
        if (lost) return 1;
    }

    stop.request_stop();
    bridge.join();
    std::filesystem::remove_all(dir);

    std::printf("key latency     (%4d presses): p50 %.3f ms  p99 %.3f ms  (target p99 <= 0.3 ms)\n", presses,
                percentile(key_ms, 50), percentile(key_ms, 99));
    std::printf("screen latency  (%4d frames):  p50 %.3f ms  p99 %.3f ms  (after the 50 ms debounce; target p99 <= 1 ms)\n",
                frames, percentile(screen_ms, 50), percentile(screen_ms, 99));
    bench::print_idle_figures(idle);
    bench::print_thread_census(idle.bridge, census, frames);
    if (flood_presses > 0) {
        std::printf("key latency under a flood (%d presses): p50 %.3f ms  p99 %.3f ms\n", flood_presses,
                    percentile(flood_key_ms, 50), percentile(flood_key_ms, 99));
        std::printf("flood           (%.1f s):       %.1f MiB (%.0f MiB/s), peak resident memory %.1f MiB "
                    "(%.1f MiB before the flood)\n",
                    flood_seconds, static_cast<double>(flooded) / (1024.0 * 1024.0),
                    static_cast<double>(flooded) / (1024.0 * 1024.0) / flood_seconds, static_cast<double>(peak_rss_kib()) / 1024.0,
                    static_cast<double>(rss_before_flood) / 1024.0);
    }
    if (load_presses > 0) {
        std::printf("key latency under CPU load (%d presses, %d busy threads): p50 %.3f ms  p99 %.3f ms  max %.3f ms\n",
                    load_presses, BUSY_THREADS, percentile(load_key_ms, 50), percentile(load_key_ms, 99),
                    percentile(load_key_ms, 100));
    }
    return 0;
}
