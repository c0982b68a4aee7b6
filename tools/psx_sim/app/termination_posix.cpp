// SPDX-License-Identifier: MIT
#include "termination.hpp"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace torvane::psx_sim {

namespace {
sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

// The signals stay blocked in every thread and are taken synchronously by sigwait in main,
// so no handler runs inside a thread that holds a lock.
void prepare_termination_wait() {
    const sigset_t set = termination_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void wait_for_termination() {
    const sigset_t set = termination_signals();
    int signal = 0;
    sigwait(&set, &signal);
}

void request_termination() { ::kill(::getpid(), SIGTERM); }

}  // namespace torvane::psx_sim
