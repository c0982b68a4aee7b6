// SPDX-License-Identifier: MIT
// The panel's hot paths: encoding a full screen into its frame stream (every screen
// change), and packing the start-up's 462 command reports (every bridge run).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "panel/display_sender.hpp"

// Counts heap allocations, so the benchmark shows what one frame costs in allocations.
// GCC takes the replaced new/delete pair over malloc/free for a mismatch; it is not one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
static std::atomic<long> g_allocations{0};

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace torvane {
namespace {

// A panel that takes every report and keeps nothing.
class NullPanel : public HidDevice {
public:
    bool set_nonblocking(bool) override { return true; }
    std::size_t read(std::span<std::uint8_t>) override { return 0; }
    std::size_t read_timeout(std::span<std::uint8_t>, int) override { return 0; }
    int write(std::span<const std::uint8_t> report) override {
        ++writes;
        return static_cast<int>(report.size());
    }
    void close() override {}
    long writes = 0;
};

std::vector<std::string> full_screen_lines() {
    std::vector<std::string> lines;
    for (int row = 0; row < FMC_HEIGHT; ++row) {
        // Mixed text with the simulator's symbols, and a size part on every other row.
        std::string line = row % 2 == 0 ? "<ACT RTE 1 LEGS o  1/2 r" : "KSEA/16L  b b b  N47o26l ";
        line.resize(FMC_WIDTH, ' ');
        if (row % 3 == 0) line += "++++++++++++------------";
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> full_screen_colors() {
    std::vector<std::string> colors;
    for (int row = 0; row < FMC_HEIGHT; ++row) colors.push_back(row % 4 == 0 ? "wwwwwgggggmmmmmcccccyyyy" : "g");
    return colors;
}

void BM_EncodeFullScreen(benchmark::State& state) {
    const auto lines = full_screen_lines();
    const auto colors = full_screen_colors();
    Bytes out;
    out.reserve(FMC_CELLS * 6);
    long allocations = 0;
    const RuntimeConfig runtime;  // a session's, at its defaults
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        const Display display = lines_to_display_cells(lines, &colors, runtime.get_cdu_color());
        display_to_bytes(display, out);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EncodeFullScreen);

// As the sender does it for every frame: a fresh output buffer, reserved once.
void BM_EncodeFullScreenFreshBuffer(benchmark::State& state) {
    const auto lines = full_screen_lines();
    const auto colors = full_screen_colors();
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        const Bytes out = display_to_bytes(lines_to_display_cells(lines, &colors, 'w'));
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EncodeFullScreenFreshBuffer);

void BM_SendFrame(benchmark::State& state) {
    SessionState session;
    auto panel = std::make_shared<NullPanel>();
    Mutex hid_lock;
    DirectHidDisplaySender sender(session, panel, hid_lock, DestId{0x33, 0xBB});
    const Bytes frame = display_to_bytes(lines_to_display_cells(full_screen_lines(), nullptr, 'w'));
    for (auto _ : state) sender.send_cdu_display_bytes(frame);
    state.counters["reports_per_frame"] =
        static_cast<double>(panel->writes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SendFrame);

void BM_StartupPacking(benchmark::State& state) {
    SessionState session;
    auto panel = std::make_shared<NullPanel>();
    Mutex hid_lock;
    session.status.set_sink([](const std::string&) {});  // the start-up's log lines
    for (auto _ : state) {
        DirectHidDisplaySender sender(session, panel, hid_lock, DestId{0x33, 0xBB});
        sender.set_sleep([](double) {});
        sender.start();
    }
    state.counters["reports"] = static_cast<double>(panel->writes) / static_cast<double>(state.iterations());
    state.SetLabel("font decode + 462 reports, no pauses");
}
BENCHMARK(BM_StartupPacking)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvane

BENCHMARK_MAIN();
