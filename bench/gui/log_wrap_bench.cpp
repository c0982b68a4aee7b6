// SPDX-License-Identifier: MIT
// Wrapping one log line that is a single token without spaces (a broken settings line is
// echoed to the log at every run), measured with the window's log font as the window does:
// the figure is the time the window thread is blocked for 4,000 and 100,000 characters.
//   QT_QPA_PLATFORM=offscreen build/bench/gui/log_wrap_bench
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <string>

#include "gui/log_wrap.hpp"
#include "gui/window_style.hpp"

namespace {

void BM_WrapLongToken(benchmark::State& state) {
    QFont font(QString::fromUtf8(torvane::LOG_FONT_FAMILY.data(), qsizetype(torvane::LOG_FONT_FAMILY.size())));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    const QFontMetrics metrics(font);
    const torvane::MeasureText measure = [&metrics](std::string_view s) {
        return metrics.horizontalAdvance(QString::fromUtf8(s.data(), qsizetype(s.size())));
    };
    std::string token;
    for (long i = 0; i < state.range(0); ++i) token += "PID=0x00BB3F;"[i % 13];
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto wrapped = torvane::wrap_log_line(token, 386, measure);
        rows = wrapped.size();
        benchmark::DoNotOptimize(wrapped.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_WrapLongToken)->Arg(4000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
