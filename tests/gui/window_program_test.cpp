// SPDX-License-Identifier: MIT
// The window program's face under the one host, in this process on Qt's offscreen platform,
// with in-memory panels (none plugged in): the window gets the log, standard output gets it
// only with --debug, and a stop signal closes the window in order, with its place saved.

#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program/program_host.hpp"
#include "app/session.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/window_program.hpp"
#include "manual_clock.hpp"
#include "memory_panel.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
    for (const auto& line : lines)
        if (line.starts_with(start)) return true;
    return false;
}

struct WindowProgramRun {
    int status = -1;
    std::vector<std::string> window_lines;  // what the window had shown when the stop came
    std::string standard_output;
    std::string settings;                    // the settings file afterwards
};

// Runs the window program until its log shows where the settings are, then sends SIGTERM.
WindowProgramRun run_window_program_until_stopped(bool debug) {
    const TempFolder dir("torvane_window_program_");
    const ScopedEnv log_beside_settings("TORVANE_LOG_FILE", std::nullopt);
    const fs::path settings = dir.path() / "captain.ini";
    std::vector<std::string> args{"torvane", "--settings", settings.string()};
    if (debug) args.emplace_back("--debug");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());

    WindowProgramRun result;
    WindowProgram window(argc, argv.data(), [&result](BridgeGui& gui) {
        auto* const poll = new QTimer(&gui.window());
        QObject::connect(poll, &QTimer::timeout, &gui.window(), [&gui, &result, poll] {
            gui.refresh();
            if (!has_line_starting(gui.log_lines(), "[HID] Waiting for a WINCTRL CDU")) return;
            poll->stop();
            result.window_lines = gui.log_lines();
            std::raise(SIGTERM);
        });
        poll->start(20);
    });
    MemoryHidBackend backend;
    ManualClock clock;
    const ProgramHost host{"torvane", window, [](Session&) {
                               return BridgeRun([](StopToken, const std::function<void()>&) { return RunOutcome::ended; });
                           }};
    ::testing::internal::CaptureStdout();
    result.status = run_program(host, SessionParts{backend, clock, dir.path() / "locks"}, argc, argv.data());
    result.standard_output = ::testing::internal::GetCapturedStdout();
    result.settings = read_whole_file(settings);
    return result;
}

TEST(WindowProgram, ShowsTheLogAndClosesInOrderOnAStopSignal) {
    const WindowProgramRun run = run_window_program_until_stopped(false);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(has_line_starting(run.window_lines, "[CONFIG] settings file: ")) << ::testing::PrintToString(run.window_lines);
    EXPECT_TRUE(has_line_starting(run.window_lines, "[CONFIG] log file: ")) << ::testing::PrintToString(run.window_lines);
    EXPECT_EQ(run.standard_output.find("[CONFIG] settings file: "), std::string::npos)
        << "the log went to standard output without --debug:\n" << run.standard_output;
    // The window's close saved its place.
    EXPECT_NE(run.settings.find("[GUI]"), std::string::npos) << run.settings;
}

TEST(WindowProgram, WithDebugTheLogAlsoGoesToStandardOutput) {
    const WindowProgramRun run = run_window_program_until_stopped(true);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.standard_output.find("[CONFIG] settings file: "), std::string::npos) << run.standard_output;
    EXPECT_NE(run.standard_output.find("[HID] Waiting for a WINCTRL CDU"), std::string::npos) << run.standard_output;
}

}  // namespace
}  // namespace torvane::testing
