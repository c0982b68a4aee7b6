// SPDX-License-Identifier: MIT
#pragma once
// Common ground of the simulator-link tests: a session of the test's own with its settings
// file in a temporary folder, log capture, the recording panel outputs and a polling wait.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "core/device_identity.hpp"
#include "core/runtime_config.hpp"
#include "core/session_state.hpp"
#include "core/settings.hpp"
#include "log_capture.hpp"
#include "recording_outputs.hpp"
#include "eventually.hpp"
#include "sender_probe.hpp"

namespace torvane::testing {

using namespace std::chrono_literals;

inline double seconds_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder no other test process uses: ctest runs tests side by side, each in a process
        // of its own, where the fixture may well sit at the same address.
        std::random_device random;
        do {
            dir_ = std::filesystem::temp_directory_path() / ("torvane_sim_" + std::to_string(random()));
        } while (!std::filesystem::create_directories(dir_));
        session.settings.set_file(dir_ / "torvane.ini");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    // clock: the link's time base (a test that moves one by hand passes it; it must outlive
    // the link).
    std::unique_ptr<SenderProbe> make_sender(int port, double min_interval = 0.02, double retry_delay = 0.2,
                                             TimerClock& clock = steady_timer_clock()) {
        auto s = std::make_unique<SenderProbe>(session, "127.0.0.1", port, &screen, &lights, min_interval, clock);
        s->set_connect_retry_delay(retry_delay);
        return s;
    }

    // The links' session: first, so that it outlives every link of the test.
    SessionState session;
    LogCapture logs{session.status, true};
    RecordingScreen screen;
    RecordingLights lights;
    std::filesystem::path dir_;
};

}  // namespace torvane::testing
