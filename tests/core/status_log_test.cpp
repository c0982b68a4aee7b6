// SPDX-License-Identifier: MIT
// The status log: console before a window, the hand-over to a sink, the "[END]" filter
// during a restart, debug logging decided at the moment of the call, and the run header.
#include <gtest/gtest.h>

#include <sstream>

#include "core/constants.hpp"
#include "core/status_log.hpp"

namespace torvane {
namespace {

class StatusLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_debug_ = DEBUG.load();
        log_.set_console(&console_);
    }
    void TearDown() override { DEBUG.store(old_debug_); }

    void use_sink() {
        log_.set_sink([this](const std::string& m) { received_.push_back(m); });
    }

    StatusLog log_;
    std::ostringstream console_;
    std::vector<std::string> received_;
    bool old_debug_ = false;
};

TEST_F(StatusLogTest, ConsoleUntilASinkTakesOverThenBackToConsole) {
    log_.log("[HID] waiting");
    log_.log_highlight("banner\nsecond line");
    EXPECT_EQ(console_.str(), "[HID] waiting\nbanner\nsecond line\n");

    use_sink();
    log_.log("[PSX] connected");
    EXPECT_EQ(received_, std::vector<std::string>{"[PSX] connected"});
    EXPECT_EQ(console_.str(), "[HID] waiting\nbanner\nsecond line\n");

    log_.set_sink(nullptr);
    log_.log("after the window");
    EXPECT_EQ(received_.size(), 1u);
    EXPECT_TRUE(console_.str().ends_with("after the window\n"));
}

TEST_F(StatusLogTest, EndLinesDroppedOnlyWhileTheFilterSaysSo) {
    use_sink();
    bool restarting = true;
    log_.set_end_line_filter([&] { return restarting; });
    log_.log("[END]");
    log_.log("[END] Please restart");
    log_.log("[CONFIG] kept");
    log_.log(" [END] not at the start");
    restarting = false;
    log_.log("[END]");
    EXPECT_EQ(received_, (std::vector<std::string>{"[CONFIG] kept", " [END] not at the start", "[END]"}));
}

TEST_F(StatusLogTest, DebugLinesFollowTheSwitchAtEachCall) {
    use_sink();
    DEBUG.store(false);
    log_.log_debug("[MAP] hidden");
    DEBUG.store(true);
    log_.log_debug("[MAP] shown");
    DEBUG.store(false);
    log_.log_debug("[MAP] hidden again");
    log_.log("[CONFIG] always");
    EXPECT_EQ(received_, (std::vector<std::string>{"[MAP] shown", "[CONFIG] always"}));
}

TEST_F(StatusLogTest, RunHeaderIsOneTwoLineMessageThenStarting) {
    use_sink();
    log_.start();
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0], "Torvane Bridge  v1.59\n" + std::string(AUTHOR_CREDIT));
    EXPECT_EQ(received_[1], "Starting...");
}

}  // namespace
}  // namespace torvane
