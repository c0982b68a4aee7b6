// SPDX-License-Identifier: MIT
// The command language of scripts and standard input, run against a live emulator.

#include "core/errors.hpp"
#include "psx_sim/psx_sim_server.hpp"
#include "psx_sim/script_commands.hpp"
#include "tcp_test_client.hpp"

#include <gtest/gtest.h>

namespace torvane::psx_sim {
namespace {

using namespace std::chrono_literals;

// Runs single command lines through run_script_command against a started PsxSimServer, and checks
// the effects through the server's getters and a TcpTestClient on its port. run collects whatever
// a command prints into output, one line each, so status text can be searched. Good commands
// return Continue and quit returns Quit. Malformed or out-of-range commands throw
// InvalidValueError without changing the server.
class ScriptCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }
    ScriptResult run(std::string_view line) {
        return run_script_command(server, line, [this](const std::string& s) { output += s + "\n"; });
    }
    PsxSimServer server;
    std::string output;
};

TEST_F(ScriptCommandsTest, CommandsChangeAndSendState) {
    testing::TcpTestClient c(server.port());
    // 91 lines is the full announcement a new client gets.
    ASSERT_TRUE(c.wait_for_line_count(91));
    // Comments and empty lines are accepted and do nothing; key takes the CDU letter in either
    // case, so 10 on L and 11 on l give AB.
    for (const char* line : {"# a comment", "", "send Qs62=HELLO WORLD", "qi248 0x2000", "blank C 1", "light R 9",
                             "row L 2 SOME TEXT", "key L 10", "key l 11", "sleep 0.05"})
        EXPECT_EQ(run(line), ScriptResult::Continue) << line;
    EXPECT_TRUE(c.wait_for_value("Qs62", "HELLO WORLD"));
    EXPECT_TRUE(c.wait_for_value("Qi248", "8192"));
    EXPECT_TRUE(c.wait_for_value("Qi90", "1"));
    EXPECT_TRUE(c.wait_for_value("Qi88", "9"));
    EXPECT_TRUE(c.wait_for_value("Qs64", "SOME TEXT"));
    EXPECT_EQ(server.scratchpad('L'), "AB");
    EXPECT_EQ(server.qi248(), 0x2000u);
    EXPECT_EQ(server.blank('C'), 1);
    EXPECT_EQ(server.light_word('R'), 9);
    run("status");
    EXPECT_NE(output.find("CDU L: IDENT | scratchpad 'AB'"), std::string::npos) << output;
    run("drop");
    EXPECT_TRUE(c.wait_for_close());
    EXPECT_EQ(run("quit"), ScriptResult::Quit);
}

TEST_F(ScriptCommandsTest, DownCommandRefusesConnectsForItsTime) {
    run("down 1");
    EXPECT_FALSE(server.is_listening());
    EXPECT_TRUE(server.wait_until_listening(10s));
}

TEST_F(ScriptCommandsTest, BadCommandsAreRefusedWithAReason) {
    for (const char* line : {"jump", "send", "sleep x", "sleep -1", "blank X 1", "blank L", "key L 99", "row L 14 X",
                             "qi248 zz", "down"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(run(line), InvalidValueError);
    }
    // The refused 'blank L', lacking its value, left the Left CDU's blank word at 0.
    EXPECT_EQ(server.blank('L'), 0);
}

}  // namespace
}  // namespace torvane::psx_sim
