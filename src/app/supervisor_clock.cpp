// SPDX-License-Identifier: MIT
#include "app/supervisor_clock.hpp"

#include <atomic>

namespace torvane {

namespace {

class SteadySupervisorClock : public SupervisorClock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    bool wait(Event& stop, double timeout_s) override { return stop.wait(timeout_s); }
};

std::atomic<SupervisorClock*> installed_clock{nullptr};

}  // namespace

SupervisorClock& steady_supervisor_clock() {
    static SteadySupervisorClock clock;
    return clock;
}

SupervisorClock& supervisor_clock() {
    SupervisorClock* clock = installed_clock.load();
    return clock ? *clock : steady_supervisor_clock();
}

void set_supervisor_clock(SupervisorClock* clock) { installed_clock.store(clock); }

}  // namespace torvane
