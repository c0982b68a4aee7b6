// SPDX-License-Identifier: MIT
#pragma once
// The real bridge run on a thread of its own, with the in-memory panel behind the HID seam
// and a real TCP server on 127.0.0.1 playing the simulator. The panel's output is decoded
// the way the panel would (the virtual panel's decoder), so frames are checked as cells.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <thread>

#include "bridge/bridge_run.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/settings_model.hpp"
#include "core/stop.hpp"
#include "core/device_identity.hpp"
#include "core/panel_decoder.hpp"
#include "log_capture.hpp"
#include "manual_clock.hpp"
#include "memory_panel.hpp"
#include "psx_test_server.hpp"

namespace torvane::testing {

using namespace std::chrono_literals;

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("torvane-bridge-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        session.settings.set_file(dir_ / "torvane.ini");
        write_settings("");
        options.on_panel_lost = [this] { ++panel_lost_calls_; };
    }

    void TearDown() override {
        stop_run();
        std::filesystem::remove_all(dir_);
    }

    // Settings with the test server's port, as the program starts with them; extra lines go
    // into [FMC].
    void write_settings(const std::string& fmc_lines) {
        std::ofstream(session.settings.file()) << "[PSX]\nhost = 127.0.0.1\nport = " << server.port()
                                               << "\n\n[FMC]\n" << fmc_lines;
        load_settings(session);
    }

    std::string settings_text() const {
        std::ifstream in(session.settings.file());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void start_run(bool wait_for_link = true) {
        panel = backend.plug(0xBB37);
        options.display_sleep = [](double) {};
        options.welcome_seconds = 0.0;
        options.psx_connect_retry_delay = 0.2;
        start_run_thread();
        if (wait_for_link) {
            ASSERT_TRUE(logs.wait_for("│ CDU-ALTN  ALTN page mode    │", 10s)) << "the run did not reach its key loop";
            ASSERT_TRUE(server.wait_for_lines(1, 10s)) << "no client-name line";
        }
    }

    // bridge_main(options) on the run's thread, with the panels plugged so far.
    void start_run_thread() {
        run_done_ = false;
        bridge_ = std::thread([this] {
            outcome_ = bridge_main(session, stop.get_token(), options);
            run_done_ = true;
        });
    }

    // bridge_main(options) on the test's thread.
    RunOutcome run_here() {
        outcome_ = bridge_main(session, stop.get_token(), options);
        return outcome_;
    }

    // How the last run ended; read once it has (after wait_run_ended, stop_run or run_here).
    RunOutcome outcome() const { return outcome_; }
    // How often a run told its owner that its panel is gone.
    int panel_lost_calls() const { return panel_lost_calls_.load(); }

    // The run's deadlines and the link's timers on the hand-moved clock.
    void use_manual_clock() { options.clock = &clock; }

    // Waits until the key loop has started n more panel reads, so it has looked at the
    // clock since the caller moved it.
    bool wait_loop_passes(int n, std::chrono::milliseconds timeout = 5s) {
        const int target = panel->read_calls() + n;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (panel->read_calls() < target && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
        return panel->read_calls() >= target;
    }

    bool run_ended() const { return run_done_; }

    void stop_run() {
        if (!bridge_.joinable()) return;
        stop.request_stop();
        bridge_.join();
    }

    bool wait_run_ended(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!run_done_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
        if (run_done_ && bridge_.joinable()) bridge_.join();
        return run_done_;
    }

    // Lines received by the server that start with a prefix.
    std::vector<std::string> received(const std::string& prefix = "Qh") const {
        std::vector<std::string> out;
        for (const auto& t : server.texts())
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }

    bool wait_received(std::size_t n, const std::string& prefix = "Qh", std::chrono::milliseconds timeout = 3s) {
        return server.wait_for(
            [&](const std::vector<PsxTestServer::Line>& lines) {
                std::size_t k = 0;
                for (const auto& l : lines)
                    if (l.text.rfind(prefix, 0) == 0) ++k;
                return k >= n;
            },
            timeout);
    }

    // A key held for two reports, then released (what the panel's firmware sends).
    void tap(std::pair<int, int> key) {
        panel->push_report(MemoryPanel::key_report({key}));
        panel->push_report(MemoryPanel::key_report({key}));
        panel->push_report(MemoryPanel::key_report({}));
    }

    // Everything the run wrote so far, decoded as the panel would.
    vpanel::PanelDecoder decode() const {
        vpanel::PanelDecoder decoder(vpanel::DestId{0x33, 0xBB});
        decoder.begin_session();
        for (const auto& w : panel->written()) decoder.accept(w.bytes);
        return decoder;
    }

    static std::string row_text(const vpanel::Display& d, int row) {
        std::string out;
        for (int c = 0; c < 24; ++c) {
            const char32_t ch = d[static_cast<std::size_t>(row * 24 + c)].ch;
            if (ch < 0x80) {
                out += static_cast<char>(ch);
            } else if (ch < 0x800) {
                out += static_cast<char>(0xC0 | (ch >> 6));
                out += static_cast<char>(0x80 | (ch & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (ch >> 12));
                out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (ch & 0x3F));
            }
        }
        return out;
    }

    std::size_t frame_count() const { return decode().stats().frames; }

    bool wait_frames(std::size_t n, std::chrono::milliseconds timeout = 3s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (frame_count() >= n) return true;
            std::this_thread::sleep_for(10ms);
        }
        return frame_count() >= n;
    }

    // The run's session: its settings file, configuration, panel identity and window.
    SessionState session;
    ManualClock clock;
    PsxTestServer server;
    MemoryHidBackend backend;  // the runs' panels (options.hid_backend)
    std::shared_ptr<MemoryPanel> panel;
    LogCapture logs{session.status, true};
    BridgeRunOptions options{steady_timer_clock(), backend};
    StopSource stop;  // the run's stop, as the supervisor holds it

private:
    std::filesystem::path dir_;
    std::thread bridge_;
    std::atomic<bool> run_done_{false};
    RunOutcome outcome_ = RunOutcome::ended;  // written by the run's thread before run_done_
    std::atomic<int> panel_lost_calls_{0};
};

}  // namespace torvane::testing
