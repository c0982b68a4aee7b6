// SPDX-License-Identifier: MIT
// Writing to standard output after its reader has gone: with the broken-pipe signal turned
// off the write fails with EPIPE and the program goes on. Run in a child process, whose
// standard output is the pipe, so a signal that ends it ends only the child.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "core/platform/console.hpp"

namespace torvane::testing {
namespace {

// Exit codes of the child.
constexpr int WRITE_FAILED_WITH_EPIPE = 10;
constexpr int WRITE_DID_NOT_FAIL = 11;
constexpr int STREAM_DID_NOT_FAIL = 12;
constexpr int SETUP_FAILED = 13;

TEST(BrokenPipe, WriteToAClosedStandardOutputFailsAndTheProgramGoesOn) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // the reader is gone, in this process and so in the child, before anything is written
    std::fflush(nullptr);  // nothing of this process's buffers is written twice by the child
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ignore_broken_pipe_signal();
        if (::dup2(fds[1], STDOUT_FILENO) < 0) ::_exit(SETUP_FAILED);
        const char line[] = "a log line\n";
        const ssize_t n = ::write(STDOUT_FILENO, line, sizeof line - 1);
        if (n >= 0) ::_exit(WRITE_DID_NOT_FAIL);
        if (errno != EPIPE) ::_exit(SETUP_FAILED);
        // The log's own path: the stream fails, quietly, and can be written to again.
        std::cout << "another log line" << std::endl;
        const bool stream_failed = std::cout.fail();
        std::cout << "and one more" << std::endl;
        ::_exit(stream_failed ? WRITE_FAILED_WITH_EPIPE : STREAM_DID_NOT_FAIL);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the child was ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), WRITE_FAILED_WITH_EPIPE);
}

}  // namespace
}  // namespace torvane::testing
