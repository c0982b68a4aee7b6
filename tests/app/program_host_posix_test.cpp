// SPDX-License-Identifier: MIT
// The host's stop watch: a stop signal while the program runs reaches the face, which
// decides how the program ends; the program ends with 0.

#include <csignal>

#include "program_host_fixture.hpp"

#include "eventually.hpp"

namespace torvane::testing {
namespace {

TEST_F(ProgramHostTest, AStopSignalWhileTheProgramRunsReachesTheFace) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        FakeFace face;
        face.during_run = [&](Session&) {
            // Without the host's watch the signal's default action ends this test.
            ASSERT_EQ(std::raise(signal_number), 0);
            EXPECT_TRUE(eventually([&] { return face.saw("stop requested"); }));
        };
        CommandLine line({"--settings", settings_file().string()});
        EXPECT_EQ(run(face, line), 0);
        EXPECT_TRUE(face.saw("stop requested"));
    }
}

}  // namespace
}  // namespace torvane::testing
