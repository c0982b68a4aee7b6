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
    void SetUp() override { log_.set_console(&console_); }

    void use_sink() {
        log_.set_sink([this](const std::string& m) { received_.push_back(m); });
    }

    StatusLog log_;
    std::ostringstream console_;
    std::vector<std::string> received_;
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
    EXPECT_FALSE(log_.debug());  // off until "--debug" or the menu
    log_.log_debug("[MAP] hidden");
    log_.set_debug(true);
    log_.log_debug("[MAP] shown");
    log_.set_debug(false);
    log_.log_debug("[MAP] hidden again");
    log_.log("[CONFIG] always");
    EXPECT_EQ(received_, (std::vector<std::string>{"[MAP] shown", "[CONFIG] always"}));
}

// Two sessions in one process: one's debug switch and sink leave the other's log alone.
TEST_F(StatusLogTest, EachLogHasItsOwnSwitchAndSink) {
    use_sink();
    StatusLog other;
    std::vector<std::string> other_received;
    other.set_sink([&](const std::string& m) { other_received.push_back(m); });
    other.set_debug(true);
    other.log_debug("[MAP] the other's");
    log_.log_debug("[MAP] not shown here");
    log_.log("[CONFIG] this one's");
    EXPECT_FALSE(log_.debug());
    EXPECT_EQ(received_, std::vector<std::string>{"[CONFIG] this one's"});
    EXPECT_EQ(other_received, std::vector<std::string>{"[MAP] the other's"});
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
