// SPDX-License-Identifier: MIT
// The one start and end both programs share: the order of the steps, a second start, the
// command line's printing and mistakes, and the command line read once.

#include "program_host_fixture.hpp"

#include "app/instance/single_instance.hpp"
#include "eventually.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(ProgramHostTest, TheFaceIsOpenedShownTheLogRunAndClosedInOrder) {
    FakeFace face;
    face.during_run = [](Session& session) { session.status.log("[TEST] during the run"); };
    CommandLine line({"--settings", settings_file().string()});

    EXPECT_EQ(run(face, line), 0);

    const fs::path log_file = dir_.path() / "cockpit.log";
    EXPECT_EQ(face.steps(), (std::vector<std::string>{
                                "open",
                                "line [CONFIG] settings file: " + settings_file().string(),
                                "line [CONFIG] log file: " + log_file.string(),
                                "files",
                                "run",
                                "line [TEST] during the run",
                                "run ends",
                                "close",
                            }));
    EXPECT_EQ(face.log_file_shown, log_file);
    EXPECT_TRUE(face.given_a_bridge_run);
    EXPECT_EQ(bridge_runs_made, 1);
    const std::string written = read_whole_file(log_file);
    EXPECT_NE(written.find("[TEST] during the run"), std::string::npos) << written;
    EXPECT_EQ(written.find("[TEST] at the close"), std::string::npos) << "the log file outlived the run";
}

TEST_F(ProgramHostTest, ASecondStartEndsWithTheClaimsStatusBeforeItsFaceOpens) {
    // The first program runs; a second start with its settings file reaches it and ends with 0.
    FakeFace first;
    FakeFace second;
    int second_status = -1;
    first.during_run = [&](Session&) {
        CommandLine again({"--settings", settings_file().string()});
        second_status = run(second, again);
        EXPECT_TRUE(eventually([&] { return first.saw("started again"); }));
    };
    CommandLine line({"--settings", settings_file().string()});
    EXPECT_EQ(run(first, line), 0);
    EXPECT_EQ(second_status, 0);
    EXPECT_TRUE(second.steps().empty()) << second.steps().front();
    EXPECT_TRUE(first.saw("started again"));

    // A holder that does not answer: the claim's 1, still before the face.
    const auto holder = SingleInstance::claim(lock_folder(), settings_file());
    ASSERT_EQ(holder->outcome(), SingleInstance::Outcome::First);
    FakeFace third;
    EXPECT_EQ(run(third, line), 1);
    EXPECT_TRUE(third.steps().empty()) << third.steps().front();
}

TEST_F(ProgramHostTest, HelpVersionAndMistakesPrintAndEndBeforeASessionIsBuilt) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out_start;
        std::string err;
    } cases[] = {
        {{"--version"}, 0, "Torvane Bridge 1.59\n", ""},
        {{"--debug", "--help"}, 0, "Usage: torvane-test [--debug] [--settings FILE]\n", ""},
        {{"--hepl"}, 2, "", "torvane-test: unknown option '--hepl'\nUsage: torvane-test [--debug]"},
        {{"--settings"}, 2, "", "torvane-test: --settings needs a FILE\nUsage: torvane-test "},
        {{"--help", "stray"}, 2, "", "torvane-test: unexpected argument 'stray'\nUsage: torvane-test "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        FakeFace face;
        CommandLine line(c.args);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int status = run(face, line);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(out.starts_with(c.out_start)) << out;
        EXPECT_EQ(out.empty(), c.out_start.empty()) << out;
        EXPECT_TRUE(err.starts_with(c.err)) << err;
        EXPECT_EQ(err.empty(), c.err.empty()) << err;
        EXPECT_EQ(bridge_runs_made, 0) << "a session was built";
        EXPECT_TRUE(face.steps().empty());
    }
    EXPECT_FALSE(fs::exists(lock_folder())) << "nothing was claimed";
}

// What a toolkit does when it takes its own options out of argv (as QApplication does):
// the program goes by the command line it was started with.
TEST_F(ProgramHostTest, TheCommandLineIsReadOnceAndTheSameOptionsReachThePreparationAndTheFace) {
    FakeFace face;
    CommandLine line({"--DEBUG", "--settings=" + settings_file().string()});
    const int status = run(face, line, [&line] {
        // In place, as the toolkit does: argv keeps pointing at the same strings.
        line[1].replace(0, line[1].size(), "--nodbg");
        line[2].replace(line[2].size() - std::string("cockpit.ini").size(), std::string::npos, "captain.ini");
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(face.options_at_open.debug);
    EXPECT_EQ(face.options_at_open.settings_file, std::optional<fs::path>(settings_file()));
    EXPECT_TRUE(face.debug_at_open) << "the preparation read the command line again";
    EXPECT_EQ(face.settings_at_open, settings_file()) << "the preparation read the command line again";
}

}  // namespace
}  // namespace torvane::testing
