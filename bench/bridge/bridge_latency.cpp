// Speed figures of the whole bridge run: the real run with the in-memory panel behind the
// HID seam and a real TCP peer on 127.0.0.1.
//   key latency:    key report available to the panel read -> key line received by the peer
//   screen latency: last screen row sent by the peer -> last frame report written, minus the
//                   50 ms debounce
//   idle cost:      process CPU time per second of wall time, panel quiet, peer connected
//   idle wake-ups:  context switches (voluntary and involuntary) of all the process's
//                   threads per second over the same span; the benchmark's own threads
//                   (the waiting main thread, the peer's accept/read threads) add their few
// Usage: bridge_latency [presses] [frames] [idle_seconds]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge_run.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/shutdown_flag.hpp"
#include "core/status_log.hpp"
#include "line_server.hpp"
#include "memory_panel.hpp"

using namespace std::chrono;
using namespace std::chrono_literals;
using torvane::testing::LineServer;
using torvane::testing::MemoryHidBackend;
using torvane::testing::MemoryPanel;

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long context_switches() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto idx = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(idx, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 200;
    const double idle_seconds = argc > 3 ? std::atof(argv[3]) : 10.0;

    torvane::STATUS.set_sink([](const std::string&) {});  // the figures are the only output
    LineServer server;
    const auto dir = std::filesystem::temp_directory_path() / ("torvane-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    torvane::CONFIG_FILE.store(dir / "torvane.ini");
    std::ofstream(dir / "torvane.ini") << "[PSX]\nport = " << server.port() << "\n";

    MemoryHidBackend backend;
    torvane::set_hid_backend(&backend);
    auto panel = backend.plug(0xBB37);
    torvane::BridgeRunOptions options;
    options.display_sleep = [](double) {};
    std::thread bridge([&] { torvane::bridge_main(options); });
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

    // Idle cost.
    std::this_thread::sleep_for(500ms);
    const double cpu0 = cpu_seconds();
    const long switches0 = context_switches();
    const auto w0 = steady_clock::now();
    std::this_thread::sleep_for(duration<double>(idle_seconds));
    const long switches = context_switches() - switches0;
    const double wall = duration<double>(steady_clock::now() - w0).count();
    const double idle_pct = 100.0 * (cpu_seconds() - cpu0) / wall;

    torvane::SHUTDOWN_REQUESTED.set();
    bridge.join();
    torvane::set_hid_backend(nullptr);
    std::filesystem::remove_all(dir);

    std::printf("key latency     (%4d presses): p50 %.3f ms  p99 %.3f ms  (budget p99 <= 2 ms)\n", presses,
                percentile(key_ms, 50), percentile(key_ms, 99));
    std::printf("screen latency  (%4d frames):  p50 %.3f ms  p99 %.3f ms  (after the 50 ms debounce; budget p99 <= 3 ms)\n",
                frames, percentile(screen_ms, 50), percentile(screen_ms, 99));
    std::printf("idle cost       (%.0f s):        %.2f %% of one core  (budget <= 1 %%)\n", idle_seconds, idle_pct);
    std::printf("idle wake-ups   (%.0f s):        %.1f context switches a second, whole process\n", idle_seconds,
                static_cast<double>(switches) / wall);
    return 0;
}
