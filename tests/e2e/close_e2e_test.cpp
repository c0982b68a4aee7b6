// SPDX-License-Identifier: MIT
// The real torvane program closed at awkward moments: during the welcome screen, and after
// the reader of its standard output has gone. Either way the close ends the program in
// order: settings saved, panel dark and blank, nothing sent to the simulator that the
// close should have prevented.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <regex>
#include <thread>

#include "bridge_fixture.hpp"

namespace torvane::e2e {
namespace {

constexpr auto START_TIMEOUT = 30s;  // Qt start and the font upload, on a busy machine
constexpr auto STEP_TIMEOUT = 10s;

std::map<std::string, int> leds_on(std::initializer_list<const char*> names) {
    std::map<std::string, int> out{{"EXEC", 0}, {"DSPY", 0}, {"FAIL", 0}, {"MSG", 0}, {"OFST", 0}};
    for (const char* n : names) out[n] = 1;
    return out;
}

bool has_setting(const std::string& ini, const std::string& key, const std::string& value) {
    return std::regex_search(ini, std::regex("(^|\n)\\s*" + key + "\\s*[=:]\\s*" + value + "\\s*(\n|$)"));
}

class CloseE2e : public BridgeFixture {
protected:
    bool wait_welcome(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline && program_->running()) {
            const auto dump = panel_->screen();
            if (dump[3].text.find("Torvane") != std::string::npos &&
                dump[5].text.find("BRIDGE v1.59") != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::map<std::string, int> wait_leds(const std::map<std::string, int>& wanted, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto leds = panel_->leds();
            if (leds == wanted || std::chrono::steady_clock::now() >= deadline) return leds;
            std::this_thread::sleep_for(50ms);
        }
    }

    // Reads the program's standard output until a line holds `text`; false on time-out or
    // end of output.
    bool read_stdout_until(const std::string& text, std::chrono::milliseconds timeout) {
        const int fd = program_->stdout_pipe();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return false;
            stdout_seen_.append(buf, static_cast<std::size_t>(n));
            if (stdout_seen_.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // What a clean close leaves: exit 0 on SIGTERM, the run's settings saved, the panel
    // dark and blank and released.
    void expect_clean_close(const std::string& brightness) {
        const int status = program_->stop(20s);
        EXPECT_FALSE(program_->was_killed()) << "torvane did not end on SIGTERM";
        EXPECT_EQ(describe_wait_status(status), "exit 0");
        const std::string ini = read_ini();
        EXPECT_TRUE(has_setting(ini, "ACTIVE_CDU", "L")) << ini;
        EXPECT_TRUE(has_setting(ini, "BRIGHTNESS", brightness)) << ini;
        EXPECT_EQ(panel_->leds(), leds_on({}));
        EXPECT_EQ(panel_->brightness().at("screen"), 0);
        EXPECT_EQ(panel_->brightness().at("key"), 0);
        for (const auto& row : panel_->screen()) EXPECT_EQ(row.text, std::string(24, ' '));
        EXPECT_EQ(panel_->stat("open_sessions"), 0);
        EXPECT_EQ(panel_->stat("violations"), 0) << ::testing::PrintToString(panel_->violations());
    }

    std::string stdout_seen_;
};

TEST_F(CloseE2e, ACloseDuringTheWelcomeScreenEndsItAndNeverReachesTheSimulator) {
    start_program();
    ASSERT_TRUE(wait_welcome(START_TIMEOUT)) << "no welcome screen on the panel";
    ASSERT_EQ(sim_->total_connections(), 0) << "the link started before the welcome screen's time was over";

    const auto closed_at = std::chrono::steady_clock::now();
    expect_clean_close("16");
    const double close_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed_at).count();
    RecordProperty("close_seconds", std::to_string(close_seconds));
    std::cout << "close during the welcome screen took " << close_seconds << " s\n";

    // A connection on its way when the program ended would be seen by now.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sim_->total_connections(), 0) << "the simulator link was started after the close";
    EXPECT_EQ(sim_->received_count(), 0u);
}

TEST_F(CloseE2e, AStandardOutputWhoseReaderHasGoneEndsNothing) {
    // torvane --debug | grep -m 1 connected
    start_program("", ChildProcess::Stdout::to_pipe);
    ASSERT_TRUE(read_stdout_until("[PSX] connected", START_TIMEOUT)) << "no connection in the output:\n"
                                                                      << stdout_seen_;
    program_->close_stdout_pipe();

    // Every debug line from now on meets a closed pipe; the bridge goes on all the same.
    panel_->press("BRT-");
    sim_->set_light_word('L', 9);
    EXPECT_EQ(wait_leds(leds_on({"EXEC", "MSG"}), STEP_TIMEOUT), leds_on({"EXEC", "MSG"}));
    const std::size_t from = sim_->received_count();
    panel_->press("EXEC");
    EXPECT_TRUE(wait_line("Qh401=40", STEP_TIMEOUT, from)) << "keys no longer reach the simulator";
    ASSERT_TRUE(program_->running()) << "torvane ended: " << describe_wait_status(*program_->wait_exit(0ms));

    expect_clean_close("15");
}

}  // namespace
}  // namespace torvane::e2e
