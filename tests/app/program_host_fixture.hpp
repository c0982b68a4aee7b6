// SPDX-License-Identifier: MIT
#pragma once
// The program host with a face that writes down what it is asked to do, in-memory panels,
// a clock of the test's own and a folder of the test's own for the settings, the log and
// the locks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/program/program_host.hpp"
#include "app/session.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "manual_clock.hpp"
#include "memory_panel.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace torvane::testing {

namespace fs = std::filesystem;

class FakeFace : public ProgramFace {
public:
    void open(Session& session, const ProgramArguments& options, BridgeRun bridge_run) override {
        session_ = &session;
        options_at_open = options;
        debug_at_open = session.status.debug();
        settings_at_open = session.settings.file();
        given_a_bridge_run = static_cast<bool>(bridge_run);
        note("open");
    }
    void show_line(const std::string& line) override { note("line " + line); }
    void show_files(const fs::path& log_file) override {
        log_file_shown = log_file;
        note("files");
    }
    void started_again() override { note("started again"); }
    void stop_requested() override { note("stop requested"); }
    void run() override {
        note("run");
        if (during_run) during_run(*session_);
        note("run ends");
    }
    void close() override {
        // The log has no sink any more: this line is not the face's to show.
        session_->status.log("[TEST] at the close");
        note("close");
    }

    std::vector<std::string> steps() const {
        std::lock_guard lk(m_);
        return steps_;
    }
    bool saw(const std::string& step) const {
        const auto all = steps();
        return std::find(all.begin(), all.end(), step) != all.end();
    }

    std::function<void(Session&)> during_run;
    ProgramArguments options_at_open;
    bool debug_at_open = false;
    fs::path settings_at_open;
    bool given_a_bridge_run = false;
    fs::path log_file_shown;

private:
    void note(std::string step) {
        std::lock_guard lk(m_);
        steps_.push_back(std::move(step));
    }
    mutable std::mutex m_;
    std::vector<std::string> steps_;
    Session* session_ = nullptr;
};

// A command line as main gets it: writable strings, argv[argc] null.
class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> args) : args_(std::move(args)) {
        args_.insert(args_.begin(), "torvane-test");
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(args_.size()); }
    char** argv() { return argv_.data(); }
    std::string& operator[](std::size_t i) { return args_[i]; }

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

class ProgramHostTest : public ::testing::Test {
protected:
    fs::path settings_file() const { return dir_.path() / "cockpit.ini"; }
    fs::path lock_folder() const { return dir_.path() / "locks"; }

    // The host of a program named "torvane-test" with this face, in-memory panels, a clock
    // of the test's own and the test's lock folder.
    int run(FakeFace& face, CommandLine& line, std::function<void()> on_bridge_runs_made = {}) {
        const ProgramHost host{"torvane-test", face, [&, on_bridge_runs_made](Session&) {
                                   ++bridge_runs_made;
                                   if (on_bridge_runs_made) on_bridge_runs_made();
                                   return BridgeRun([](StopToken, const std::function<void()>&) {
                                       return RunOutcome::ended;
                                   });
                               }};
        return run_program(host, SessionParts{backend_, clock_, lock_folder()}, line.argc(), line.argv());
    }

    TempFolder dir_{"torvane_host_"};
    ScopedEnv log_beside_settings_{"TORVANE_LOG_FILE", std::nullopt};
    MemoryHidBackend backend_;
    ManualClock clock_;
    int bridge_runs_made = 0;
};

}  // namespace torvane::testing
