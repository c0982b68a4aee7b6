// SPDX-License-Identifier: MIT
#pragma once
// The key relay's decisions for one bridge run: debounce, cooldown, release codes, the
// ATC ALTN sequence and the backlight hold-to-repeat. Pure state fed with reports and
// times, so every timing rule can be checked without sleeping. Bridge thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "bridge/key_map.hpp"

namespace torvane {

// What the loop asks of the run.
class KeyLoopActions {
public:
    virtual ~KeyLoopActions() = default;
    // Steps the backlight by delta and shows the brightness bar with the resulting step.
    virtual void step_backlight(int delta) = 0;
    virtual void send_code(int code) = 0;
    virtual void send_codes(std::span<const int> codes) = 0;
    // The effective ATC ALTN value at the moment of an ATC press.
    virtual int effective_atc_altn() = 0;
};

class KeyLoop {
public:
    // Derives the LSK set, the code table and the mapped set, logging the two "[MAP]" lines.
    KeyLoop(const KeyMap& map, StatusLog& status);

    // One report read from the panel at time now (seconds on the run's clock). Reports
    // whose id is not 1 change nothing. Exceptions from the actions pass through.
    void on_report(std::span<const std::uint8_t> report, double now, KeyLoopActions& actions);
    // A wait that ended without a report at time now: a backlight key still held repeats
    // when its time has come, as it would on a report.
    void on_idle(double now, KeyLoopActions& actions);
    // When the held backlight key repeats next (on the same clock); nullopt without a hold.
    std::optional<double> next_deadline() const;

    const std::set<KeyPos>& lsk_set() const { return lsk_set_; }
    std::size_t code_count() const { return codes_.size(); }
    int hold_direction() const { return hold_direction_; }

private:
    void repeat_backlight(double now, KeyLoopActions& actions);
    void handle_falling(KeyPos pos, KeyLoopActions& actions);
    void handle_rising(KeyPos pos, double now, KeyLoopActions& actions);
    void start_hold(int direction, double now, KeyLoopActions& actions);

    StatusLog& status_;
    KeyMap names_;
    std::set<KeyPos> lsk_set_;
    std::map<KeyPos, int> codes_;
    std::set<KeyPos> mapped_;

    std::set<KeyPos> previous_;
    std::map<KeyPos, int> stable_counts_;
    std::map<KeyPos, double> last_press_;
    int hold_direction_ = 0;
    std::optional<double> hold_start_;
    double hold_last_step_ = 0.0;
};

}  // namespace torvane
