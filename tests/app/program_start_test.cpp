// SPDX-License-Identifier: MIT
// What the program sets up before its window exists.

#include "supervisor_fixture.hpp"

#include "app/program/program_arguments.hpp"
#include "app/program/program_start.hpp"
#include "core/runtime_config.hpp"

namespace torvane::testing {
namespace {

class ProgramStartTest : public ::testing::Test {
protected:
    // The argv is built as in a real start and the result is thrown away, so each test checks only
    // what the preparation left in the session.
    void prepare(std::vector<std::string> args) {
        args.insert(args.begin(), "torvane");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        (void)prepare_program(session, read_program_arguments(static_cast<int>(args.size()), argv.data()));
    }
    Session session{system_session_parts()};
};

TEST_F(ProgramStartTest, DebugLoggingOnlyForAnArgumentThatIsDebugInAnyCase) {
    struct Case {
        std::vector<std::string> args;
        bool debug;
    } cases[] = {
        {{}, false},
        {{"--debug"}, true},
        {{"--DeBuG"}, true},
        {{"somefile", "--DEBUG"}, true},
        {{"--debug=1"}, false},
        {{"-debug"}, false},
        {{" --debug"}, false},
    };
    // The session is shared by all cases, so debug is switched off first; otherwise a true from
    // the case before would hide a case that never turned it on.
    for (const auto& c : cases) {
        session.status.set_debug(false);
        prepare(c.args);
        EXPECT_EQ(session.status.debug(), c.debug) << ::testing::PrintToString(c.args);
    }
}

// An argument counts only as an exact option in any case. Unknown ones produce an error but stop
// nothing else, so --debug still takes effect and a later --help still gives the help text.
TEST(ProgramArguments, VersionAndHelpPrintAndAnythingUnknownIsAnError) {
    enum Print { RUN, VERSION_TEXT, HELP_TEXT };
    struct Case {
        std::vector<std::string> args;
        bool debug;
        Print print;
        std::string error;
    } cases[] = {
        {{}, false, RUN, ""},
        {{"--debug"}, true, RUN, ""},
        {{"--version"}, false, VERSION_TEXT, ""},
        {{"--VERSION"}, false, VERSION_TEXT, ""},
        {{"--help"}, false, HELP_TEXT, ""},
        {{"--Help", "--debug"}, true, HELP_TEXT, ""},
        {{"--version", "--help"}, false, VERSION_TEXT, ""},  // the first of the two decides
        {{"--help", "--version"}, false, HELP_TEXT, ""},
        // A mistyped option must not start a program that then ignores what was meant.
        {{"-h"}, false, RUN, "unknown option '-h'"},
        {{"-v"}, false, RUN, "unknown option '-v'"},
        {{"--hepl"}, false, RUN, "unknown option '--hepl'"},
        {{"--version=2"}, false, RUN, "unknown option '--version=2'"},
        {{"version"}, false, RUN, "unexpected argument 'version'"},
        {{"somefile", "--screenshots"}, false, RUN, "unexpected argument 'somefile'"},  // the first mistake
        {{"--debug", "--screenshots", "--help"}, true, HELP_TEXT, "unknown option '--screenshots'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<const char*> argv{"torvane"};
        for (const auto& a : c.args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        // argc leaves out the trailing null, so with no arguments it is 1.
        const ProgramArguments got = read_program_arguments(static_cast<int>(argv.size()) - 1, argv.data());
        EXPECT_EQ(got.debug, c.debug);
        EXPECT_EQ(got.error, c.error);
        // Only the first of --version and --help decides the output, and an error is reported
        // alongside the help text when both occur.
        switch (c.print) {
            case RUN: EXPECT_FALSE(got.print_and_exit); break;
            case VERSION_TEXT: EXPECT_EQ(got.print_and_exit, std::optional<std::string>("Torvane Bridge 1.59\n")); break;
            case HELP_TEXT:
                ASSERT_TRUE(got.print_and_exit);
                // The usage line names the program from argv[0], which here is "torvane".
                EXPECT_TRUE(got.print_and_exit->starts_with("Usage: torvane [--debug] [--settings FILE]\n"));
                for (const char* option : {"--debug", "--version", "--help"})
                    EXPECT_NE(got.print_and_exit->find(std::string("\n  ") + option), std::string::npos) << option;
                break;
        }
    }
}

// Values away from the defaults are set first, so an empty command line must bring back both the
// settings file torvane.ini and the active CDU 'L'.
TEST_F(ProgramStartTest, ChoosesTheSettingsPathAndRestoresTheDefaults) {
    session.runtime_config.set_active_cdu("R");
    session.settings.set_file("/nowhere/else.ini");
    prepare({});
    EXPECT_EQ(session.settings.file().filename(), "torvane.ini");
    EXPECT_NE(session.settings.file(), std::filesystem::path("/nowhere/else.ini"));
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'L');
}

// Traced: the first [END] is kept, "[END] Please restart" after note_panel_lost is dropped, the
// [HID] line is kept, the [END] after request_restart is dropped, and the [END] after
// request_shutdown is kept.
TEST_F(ProgramStartTest, EndLinesAreDroppedOnlyWhileARestartIsPending) {
    prepare({});
    LogCapture capture(session.status);
    session.status.log("[END]");
    session.bridge_control.note_panel_lost();
    session.status.log("[END] Please restart");
    session.status.log("[HID] CDU disconnected");
    session.bridge_control.begin_run();
    session.bridge_control.request_restart();
    session.status.log("[END]");
    session.bridge_control.request_shutdown();
    session.status.log("[END]");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[END]", "[HID] CDU disconnected", "[END]"}));
}

}  // namespace
}  // namespace torvane::testing
