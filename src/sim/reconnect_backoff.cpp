// SPDX-License-Identifier: MIT
#include "sim/reconnect_backoff.hpp"

#include <algorithm>

#include "sim/link_status.hpp"

namespace torvane {

// With no recorded opening there is nothing to judge. A connection of at least
// SHORT_CONNECTION_SECONDS ends a cycle, and any shorter one adds to the count.
std::optional<std::string> ReconnectBackoff::ended(double now) {
    if (!opened_at_) return std::nullopt;
    const double lasted = now - *opened_at_;
    opened_at_.reset();
    if (lasted >= SHORT_CONNECTION_SECONDS) return connection_lasted();
    ++short_in_a_row_;
    // Only the short connection that makes the count exactly CYCLE_FROM announces the cycle, so
    // the announcement comes once per cycle.
    if (short_in_a_row_ != CYCLE_FROM) return std::nullopt;
    return "[PSX] connections keep closing at once; reconnecting after a pause of " + seconds_text(pause_after(1)) +
           " s, doubling up to " + seconds_text(std::max(longest_pause_, 0.0)) + " s";
}

std::optional<std::string> ReconnectBackoff::still_up(double now) {
    // Lets a connection that is still open end a cycle once it has outlasted the short limit, but
    // only when short connections were counted.
    if (!opened_at_ || short_in_a_row_ == 0 || now - *opened_at_ < SHORT_CONNECTION_SECONDS) return std::nullopt;
    return connection_lasted();
}

std::optional<std::string> ReconnectBackoff::connection_lasted() {
    // quiet() is read before the count resets, so a summary comes only from a cycle that was being
    // quieted.
    const bool was_cycle = quiet();
    const int count = short_in_a_row_;
    short_in_a_row_ = 0;
    if (!was_cycle) return std::nullopt;
    return "[PSX] connected after " + std::to_string(count) + " connections closed at once";
}

std::optional<std::string> ReconnectBackoff::finished() {
    if (!quiet()) return std::nullopt;
    const int count = short_in_a_row_;
    short_in_a_row_ = 0;
    return "[PSX] " + std::to_string(count) + " connections closed at once";
}

double ReconnectBackoff::pause() const { return pause_after(short_in_a_row_); }

double ReconnectBackoff::pause_after(int short_count) const {
    // A longest pause of zero or less turns the pauses off.
    if (short_count <= 0 || longest_pause_ <= 0) return 0.0;
    double pause = FIRST_PAUSE_SECONDS;
    // Doubles once per short connection after the first: a count of 3 gives four times
    // FIRST_PAUSE_SECONDS unless longest_pause_ caps it.
    for (int i = 1; i < short_count && pause < longest_pause_; ++i) pause *= 2;
    return std::min(pause, longest_pause_);
}

}  // namespace torvane
