// SPDX-License-Identifier: MIT
#pragma once
// Turns keys going down and up into input reports the way the panel's firmware sends
// them: report id 1 with one bit per held key, sent at once on a change and repeated
// every `interval` while any key is held. The bridge counts a key outside the line-select
// keys only when it is down in two consecutive reports, so a key is kept down until it
// has been in two reports, however short the press. Pure logic with the time passed in;
// KeyDriver runs it on a thread. Not thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/key_layout.hpp"

namespace torvane::vpanel {

inline constexpr double KEY_REPORT_INTERVAL = 0.02;
inline constexpr int MIN_REPORTS_PER_PRESS = 2;

class KeyReporter {
public:
    explicit KeyReporter(double interval = KEY_REPORT_INTERVAL) : interval_(interval) {}

    void press(KeyId key);
    void release(KeyId key);
    void release_all();

    // The report due at `now`, if one is; call again until it returns nothing.
    std::optional<std::vector<std::uint8_t>> poll(double now);
    // When poll will next have a report; nullopt while nothing is held or pending.
    std::optional<double> next_due() const;
    bool held(KeyId key) const { return state_[static_cast<std::size_t>(key)].down; }

private:
    struct KeyState {
        bool down = false;
        bool release_requested = false;
        int reports = 0;  // reports sent with this key down, since its press
    };
    bool any_down() const;

    double interval_;
    std::array<KeyState, KEY_BITS.size()> state_{};
    bool change_pending_ = false;
    std::optional<double> last_report_;
};

}  // namespace torvane::vpanel
