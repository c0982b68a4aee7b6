// SPDX-License-Identifier: MIT
#pragma once
// One emulated CDU: answers key codes the way the simulator's CDU does (scratchpad typing,
// CLR and DEL, line selects, mode keys, EXEC) and draws its screen. Not thread-safe:
// PsxSimServer calls it under its model lock; tests call it directly with their own times.

#include "psx_sim/cdu_screen.hpp"
#include "psx_sim/cdu_state.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace torvane::psx_sim {

// A CLR released after being held this long clears the whole scratchpad. A little under
// the bridge's own 1.0 s hold, so network jitter cannot turn its clearing into a single delete.
inline constexpr std::chrono::milliseconds DEFAULT_CLR_HOLD{900};
inline constexpr std::size_t SCRATCHPAD_CAPACITY = 24;

class CduModel {
public:
    using Clock = std::chrono::steady_clock;

    explicit CduModel(Page start = Page::Menu, std::chrono::milliseconds clr_hold = DEFAULT_CLR_HOLD);

    // Acts on one key event ("Qh40x={code}"); returns false for a code that is no key.
    bool press(int code, Clock::time_point now);

    // The whole screen: the page and the scratchpad row.
    CduScreen render() const;

    Page page() const { return state_.page; }
    std::string title() const;
    std::string scratchpad() const { return state_.scratchpad_text(); }
    int light_word() const { return state_.lights; }
    void set_light_word(int word) { state_.lights = word; }
    const CduState& state() const { return state_; }

private:
    void type_char(char c);
    void plus_minus();
    void clear_pressed();
    void release(Clock::time_point now);
    void delete_pressed();
    void exec_pressed();

    CduState state_;
    std::chrono::milliseconds clr_hold_;
    std::optional<Clock::time_point> clr_down_since_;
};

}  // namespace torvane::psx_sim
