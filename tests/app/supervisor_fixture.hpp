// SPDX-License-Identifier: MIT
#pragma once
// Shared set-up for the supervisor tests: a settings file of the test's own, the in-memory
// USB bus, a log capture, a session of the test's own with the program's "[END]" filter
// on its control, a supervisor clock the test moves by hand, and fakes for the window and
// for one bridge run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/supervisor/supervisor.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "eventually.hpp"
#include "log_capture.hpp"
#include "manual_clock.hpp"
#include "memory_panel.hpp"
#include "run_stop.hpp"

namespace torvane::testing {

using namespace std::chrono_literals;

inline std::ptrdiff_t index_of(const std::vector<std::string>& lines, const std::string& needle) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(needle) != std::string::npos) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// The window as the supervisor sees it. Its operations run on the test thread, which
// plays the window thread; set_psx_sender comes from the bridge thread.
class FakeWindow : public SupervisedWindow {
public:
    explicit FakeWindow(Session& session) : session_(session) {}
    Session& session() override { return session_; }
    void set_psx_sender(std::shared_ptr<PsxSenderPort> link) override {
        std::lock_guard lk(m_);
        sender_calls_.push_back(link != nullptr);
    }
    BridgeThread& bridge_thread() override { return thread; }
    void update_title() override { titles.push_back(session_.device.label.load()); }
    void close_settings() override { ++settings_closed; }
    void redraw() override { ++redraws; }

    // What the window's close does to the bridge.
    void request_stop() {
        stopping.store(true);
        session_.bridge_control.request_shutdown();
    }
    int withdrawn_links() const {
        std::lock_guard lk(m_);
        int n = 0;
        for (bool given : sender_calls_) n += given ? 0 : 1;
        return n;
    }

    std::atomic<bool> stopping{false};
    std::vector<std::string> titles;
    int settings_closed = 0;
    int redraws = 0;
    BridgeThread thread;

private:
    Session& session_;
    mutable std::mutex m_;
    std::vector<bool> sender_calls_;
};

// One bridge run of a session as the supervisor sees it. Each run follows the next step of
// its script (then UntilShutdown) and records the session's device identity it was started
// with.
class FakeRun {
public:
    enum class Ending {
        UntilShutdown,      // relays until its stop is raised, then "[END]"
        LosePanel,          // the panel stops answering: unplugged, loss reported, "[END] Please restart"
        EndByItself,        // no device found by the run: returns at once
        Throw,              // the run fails with an error
        LoseAfterShutdown,  // reports its panel lost once the close has stopped it
    };

    FakeRun(SessionState& session, MemoryHidBackend& backend, std::deque<Ending> script = {})
        : session_(session), backend_(backend), script_(std::move(script)) {}

    BridgeRun fn() {
        return [this](StopToken stop, const std::function<void()>& on_panel_lost) {
            return run(stop, on_panel_lost);
        };
    }

    int runs() const {
        std::lock_guard lk(m_);
        return static_cast<int>(pids_.size());
    }
    std::vector<std::uint16_t> pids() const {
        std::lock_guard lk(m_);
        return pids_;
    }
    std::vector<std::string> thread_names() const {
        std::lock_guard lk(m_);
        return thread_names_;
    }
    bool wait_runs(int n, std::chrono::milliseconds timeout = 8000ms) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, timeout, [&] { return static_cast<int>(pids_.size()) >= n; });
    }

private:
    RunOutcome run(const StopToken& stop, const std::function<void()>& on_panel_lost) {
        Ending ending = Ending::UntilShutdown;
        {
            std::lock_guard lk(m_);
            pids_.push_back(session_.device.product_id.load());
            thread_names_.push_back(current_thread_name());
            if (!script_.empty()) {
                ending = script_.front();
                script_.pop_front();
            }
        }
        cv_.notify_all();
        switch (ending) {
        case Ending::UntilShutdown:
            block_until_stopped(stop);
            session_.status.log("[END]");
            return RunOutcome::stopped;
        case Ending::LosePanel:
            backend_.unplug_all();
            session_.status.log("[HID] CDU disconnected");
            on_panel_lost();
            session_.status.log("[END] Please restart");
            return RunOutcome::panel_lost;
        case Ending::EndByItself:
            return RunOutcome::ended;
        case Ending::Throw:
            throw IoError("open failed");
        case Ending::LoseAfterShutdown:
            block_until_stopped(stop);
            on_panel_lost();
            session_.status.log("[END] Please restart");
            return RunOutcome::panel_lost;
        }
        return RunOutcome::ended;
    }

    SessionState& session_;
    MemoryHidBackend& backend_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Ending> script_;
    std::vector<std::uint16_t> pids_;
    std::vector<std::string> thread_names_;
};

class SupervisorFixture : public ::testing::Test {
protected:
    SupervisorFixture() {
        session.settings.set_file(dir_ / "torvane.ini");
        use_end_line_filter_of(session);
    }

    ~SupervisorFixture() override {
        // Ends any supervisor a failed test left behind before its window goes away.
        session.bridge_control.request_shutdown();
        window.thread.join();
        session.window.store(nullptr);
        session.status.set_end_line_filter(nullptr);
        session.panel_claim.release();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A folder of this test's own, made before anything that keeps files in it.
    static std::filesystem::path make_test_dir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        auto dir = std::filesystem::temp_directory_path() /
                   ("torvane_app_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++) + "_" +
                    info->name());
        std::filesystem::create_directories(dir);
        return dir;
    }

    // What a session of this test is built with: the in-memory bus, the hand-moved clock
    // and the test's own panel locks (parallel tests must not see each other's panels).
    SessionParts session_parts() { return SessionParts{backend, clock, dir_ / "locks"}; }

    // The "[END]" filter the program installs, for the session s.
    static void use_end_line_filter_of(Session& s) {
        s.status.set_end_line_filter([&control = s.bridge_control] { return control.restart_pending(); });
    }

    // The settings file the program starts with: written, then loaded as a start loads it.
    void write_config(const std::string& text) {
        {
            std::ofstream out(session.settings.file(), std::ios::binary);
            out << text;
        }
        load_settings(session);
    }
    std::string config_text() const {
        std::ifstream in(session.settings.file(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::optional<std::string> config_value(const char* key) const {
        return read_ini_file(session.settings.file()).document.get("FMC", key);
    }
    static const DeviceChoice& choice(std::uint16_t pid) { return *device_choice_by_pid(pid); }

    std::filesystem::path dir_ = make_test_dir();
    MemoryHidBackend backend;
    // The scan interval and the scan cache's age; the session's for every test, so a test
    // that waits for a scan moves it on (a real-time wait would hang until its time-out).
    ManualClock clock;
    Session session{session_parts()};
    LogCapture log_capture{session.status, true};
    FakeWindow window{session};  // last: its bridge thread is joined before anything above goes
};

}  // namespace torvane::testing
