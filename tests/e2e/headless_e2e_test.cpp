// SPDX-License-Identifier: MIT
// torvane-headless between the virtual panel and the simulator emulator: the same bridge as
// the window program, its log on standard output and in the log file, and a clean end on
// SIGTERM, on SIGINT and on SIGHUP.

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "bridge_fixture.hpp"
#include "text_files.hpp"

namespace torvane::e2e {
namespace {

constexpr auto START_TIMEOUT = 30s;
constexpr auto LINE_TIMEOUT = 10s;

class HeadlessE2e : public BridgeFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        program_exe_ = TORVANE_HEADLESS_EXE;
    }
};

TEST_P(HeadlessE2e, RelaysScreensAndKeysLogsToBothPlacesAndEndsCleanlyOnTheSignal) {
    start_program();
    ASSERT_TRUE(wait_for_client_names(1, START_TIMEOUT)) << "torvane-headless never connected to the emulator";
    EXPECT_EQ(sim_->received_lines().front().line, CLIENT_NAME_LINE);
    EXPECT_EQ(wait_panel_shows('L', true, LINE_TIMEOUT), "");

    const std::size_t from = sim_->received_count();
    panel_->press("EXEC");
    panel_->type("HI");
    const auto keys = wait_key_lines(3, LINE_TIMEOUT, from);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].line, "Qh401=40");
    EXPECT_EQ(keys[1].line, "Qh401=17");
    EXPECT_EQ(keys[2].line, "Qh401=18");

    ASSERT_EQ(::kill(program_->pid(), GetParam()), 0);
    const auto status = program_->wait_exit(20s);
    ASSERT_TRUE(status) << "did not end on signal " << GetParam();
    EXPECT_EQ(describe_wait_status(*status), "exit 0");

    // Standard output: every line as the window would show it, the run's end last.
    const std::string out = read_whole_file(dir_ / "torvane.out");
    EXPECT_NE(out.find("[CONFIG] settings file: " + (dir_ / "torvane.ini").string() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Starting...\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("[END]\n")) << last_lines(out, 10);
    // The log file beside the settings file: the same lines with local time stamps.
    const std::string log = read_whole_file(dir_ / "torvane.log");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Starting\.\.\.\n)"))) << log;
    EXPECT_TRUE(log.ends_with(" [END]\n")) << last_lines(log, 5);
    // The run ended in order: the panel's lights are dark and its screen blank.
    for (const auto& [name, on] : panel_->leds()) EXPECT_EQ(on, 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessE2e, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
    return info.param == SIGTERM ? "Sigterm" : info.param == SIGINT ? "Sigint" : "Sighup";
});

}  // namespace
}  // namespace torvane::e2e
