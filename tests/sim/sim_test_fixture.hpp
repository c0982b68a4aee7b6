// SPDX-License-Identifier: MIT
#pragma once
// Common ground of the simulator-link tests: program-wide state reset, log capture, the
// recording panel outputs, a settings file in a temporary folder and a polling wait.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/device_identity.hpp"
#include "core/runtime_config.hpp"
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
        RUNTIME_CONFIG.reset();
        PFP_DEVICE_LABEL.store("PFP7 CPT");
        dir_ = std::filesystem::temp_directory_path() /
               ("torvane_sim_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
        old_config_ = CONFIG_FILE.load();
        CONFIG_FILE.store(dir_ / "torvane.ini");
    }
    void TearDown() override {
        CONFIG_FILE.store(old_config_);
        RUNTIME_CONFIG.reset();
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    // clock: the link's time base (a test that moves one by hand passes it; it must outlive
    // the link).
    std::unique_ptr<SenderProbe> make_sender(int port, double min_interval = 0.02, double retry_delay = 0.2,
                                             TimerClock& clock = steady_timer_clock()) {
        auto s = std::make_unique<SenderProbe>("127.0.0.1", port, &screen, &lights, min_interval, clock);
        s->set_connect_retry_delay(retry_delay);
        return s;
    }

    LogCapture logs{true};
    RecordingScreen screen;
    RecordingLights lights;
    std::filesystem::path dir_;
    std::filesystem::path old_config_;
};

}  // namespace torvane::testing
