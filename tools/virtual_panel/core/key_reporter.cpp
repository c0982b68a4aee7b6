// SPDX-License-Identifier: MIT
#include "core/key_reporter.hpp"

#include "core/panel_constants.hpp"

namespace torvane::vpanel {

bool KeyReporter::any_down() const {
    for (const KeyState& k : state_) {
        if (k.down) return true;
    }
    return false;
}

// Pressing a key that is already held does nothing, unless a release is waiting, which the press
// then cancels. A fresh press restarts the key's report count.
void KeyReporter::press(KeyId key) {
    KeyState& k = state_.at(static_cast<std::size_t>(key));
    if (k.down && !k.release_requested) return;
    if (!k.down) k.reports = 0;
    k.down = true;
    k.release_requested = false;
    change_pending_ = true;
}

// A key held for fewer than MIN_REPORTS_PER_PRESS reports does not go up at once: its release is
// deferred until poll has sent enough reports.
void KeyReporter::release(KeyId key) {
    KeyState& k = state_.at(static_cast<std::size_t>(key));
    if (!k.down) return;
    if (k.reports >= MIN_REPORTS_PER_PRESS) {
        k.down = false;
        k.release_requested = false;
        change_pending_ = true;
    } else {
        k.release_requested = true;
    }
}

void KeyReporter::release_all() {
    for (std::size_t i = 0; i < state_.size(); ++i) release(static_cast<KeyId>(i));
}

// A change is due immediately. Otherwise held keys repeat one interval after the last report, and
// nothing is due when no key is down.
std::optional<double> KeyReporter::next_due() const {
    if (change_pending_) return 0.0;  // due at once
    if (!any_down() || !last_report_) return std::nullopt;
    return *last_report_ + interval_;
}

// Sends only when a report is due. The report sets the bit of every key held and counts one report
// per key.
std::optional<std::vector<std::uint8_t>> KeyReporter::poll(double now) {
    auto due = next_due();
    if (!due || now < *due) return std::nullopt;
    std::vector<std::uint8_t> report(KEY_REPORT_SIZE, 0);
    report[0] = KEY_REPORT_ID;
    for (std::size_t i = 0; i < state_.size(); ++i) {
        if (state_[i].down) {
            set_key_bit(report, static_cast<KeyId>(i));
            ++state_[i].reports;
        }
    }
    change_pending_ = false;
    last_report_ = now;
    // Releases that waited for their second report take effect in the next report.
    for (KeyState& k : state_) {
        if (k.down && k.release_requested && k.reports >= MIN_REPORTS_PER_PRESS) {
            k.down = false;
            k.release_requested = false;
            change_pending_ = true;
        }
    }
    return report;
}

}  // namespace torvane::vpanel
