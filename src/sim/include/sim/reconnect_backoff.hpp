// SPDX-License-Identifier: MIT
#pragma once
// ReconnectBackoff: how long the link waits before connecting again, and what it says about
// it, decided from how long the connections before lasted. A far end that accepts and
// closes at once (another server on the port, a simulator that drops the client) would
// otherwise be reconnected to immediately, thousands of times a second, each time with
// "[PSX] connected" in the log.
//
// A connection that ends within SHORT_CONNECTION_SECONDS is short. After one, the next
// connect waits FIRST_PAUSE_SECONDS, and twice as long after each further short one in a
// row, up to the longest pause (the link's retry delay). The second short one in a row
// starts a cycle: one line says so, the cycle's connects are no longer announced, and one
// line with the count ends it, when a connection lasts or when the link stops. A connection
// that lasts ends the pauses.
//
// Times are seconds on the link's clock. Pure: no clock, no thread, no log of its own; the
// lines it returns are for the caller to log.
// Threads: one caller at a time (the transport holds its sock_lock_).

#include <optional>
#include <string>

namespace torvane {

class ReconnectBackoff {
public:
    static constexpr double SHORT_CONNECTION_SECONDS = 2.0;
    static constexpr double FIRST_PAUSE_SECONDS = 1.0;
    static constexpr int CYCLE_FROM = 2;  // short connections in a row that make a cycle

    explicit ReconnectBackoff(double longest_pause_s) : longest_pause_(longest_pause_s) {}

    void set_longest_pause(double seconds) { longest_pause_ = seconds; }

    // A connection was made at now.
    void connected(double now) { opened_at_ = now; }
    // The connection made last ended at now. Returns the line that starts a cycle.
    std::optional<std::string> ended(double now);
    // The connection made last is still there at now. Returns the line that ends a cycle
    // when the connection has lasted.
    std::optional<std::string> still_up(double now);
    // The link stops. Returns the line that ends a cycle still going on.
    std::optional<std::string> finished();

    // Seconds to wait before the next connect; 0 unless the connections before were short.
    double pause() const;
    // True during a cycle: connecting is not announced.
    bool quiet() const { return short_in_a_row_ >= CYCLE_FROM; }
    int short_in_a_row() const { return short_in_a_row_; }

private:
    // The connection made last has lasted: the pauses end, and so does a cycle.
    std::optional<std::string> connection_lasted();
    double pause_after(int short_count) const;

    double longest_pause_;
    std::optional<double> opened_at_;
    int short_in_a_row_ = 0;
};

}  // namespace torvane
