// SPDX-License-Identifier: MIT
#include "core/clock.hpp"

namespace torvane {

namespace {

// wall_time_of always returns a value, so waits on this clock always take the timed path. That is
// why subscribe can hand back a dummy id 0 and unsubscribe does nothing.
class SteadyTimerClock : public TimerClock {
public:
    double now() const override { return monotonic_seconds(); }
    std::optional<std::chrono::steady_clock::time_point> wall_time_of(double seconds) const override {
        using namespace std::chrono;
        // The seconds are turned into a steady_clock time point counted from that clock's epoch.
        return steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(seconds)));
    }
    std::uint64_t subscribe(std::function<void()>) override { return 0; }
    void unsubscribe(std::uint64_t) override {}
};

}  // namespace

// Function-local static: one shared instance, built on the first call with thread-safe
// initialisation.
TimerClock& steady_timer_clock() {
    static SteadyTimerClock clock;
    return clock;
}

bool TimerClock::wait(Event& stop, double seconds) {
    return wait_or(stop, seconds, [] { return false; });
}

bool TimerClock::wait_or(Event& stop, double seconds, const std::function<bool()>& done) {
    // Zero or negative seconds make the deadline now, so the wait ends at once unless stop is
    // already set.
    const double due = now() + (seconds > 0 ? seconds : 0.0);
    if (const auto wall = wall_time_of(due)) {
        for (;;) {
            // The remaining time is recomputed each pass, so an early wake-up waits only for what
            // is left. At the deadline the stop is checked once more.
            const double left = std::chrono::duration<double>(*wall - std::chrono::steady_clock::now()).count();
            if (left <= 0) return stop.is_set();
            if (stop.wait_or_for(left, done)) return true;
            if (done()) return false;
        }
    }
    // A clock moved by hand: every step wakes the wait to look at the time again.
    const std::uint64_t subscription = subscribe([&stop] { stop.notify(); });
    const bool stopped = stop.wait_or([&] { return now() >= due || done(); });
    unsubscribe(subscription);
    return stopped;
}

}  // namespace torvane
