// SPDX-License-Identifier: MIT
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/console.hpp"

extern char** environ;

namespace torvane {

void clear_console() {
    // Output going to a file or a pipe has no screen to clear.
    if (isatty(STDOUT_FILENO) == 0) return;
    char program[] = "clear";
    char* const argv[] = {program, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "clear", nullptr, nullptr, argv, environ) != 0) return;
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
}

void ignore_broken_pipe_signal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void attach_parent_console() {}

}  // namespace torvane
