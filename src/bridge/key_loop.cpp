// SPDX-License-Identifier: MIT
#include "bridge/key_loop.hpp"

#include <algorithm>
#include <string>

#include "core/status_log.hpp"
#include "core/text.hpp"

namespace torvane {

// Every position enters mapped_, even names without a code such as BRT+ and BRT-, so their bits
// are still read. Only names starting with LSK skip debouncing.
KeyLoop::KeyLoop(const KeyMap& map, StatusLog& status) : status_(status), names_(map) {
    for (const auto& [pos, name] : names_) {
        const std::string key = text::to_upper(name);
        if (key.starts_with("LSK")) lsk_set_.insert(pos);
        if (auto code = psx_code_for_name(key)) codes_[pos] = *code;
        mapped_.insert(pos);
    }
    // Builds text such as "[(1, 0), (1, 1)]"; a size above 1 means an entry already follows the
    // bracket.
    std::string list = "[";
    for (const auto& pos : lsk_set_) {
        if (list.size() > 1) list += ", ";
        list += key_pos_text(pos);
    }
    list += "]";
    status_.log_debug("[MAP] LSK bitpos: " + list);
    status_.log_debug("[MAP] resolvable to PSX codes: " + std::to_string(codes_.size()));
}

void KeyLoop::on_report(std::span<const std::uint8_t> report, double now, KeyLoopActions& actions) {
    // Empty reports and reports whose id is not 1 leave the state and the hold untouched.
    if (report.empty() || report[0] != 1) return;

    const std::set<KeyPos> raw = pressed_from_mapping(report, mapped_);

    // Line-select keys count at once; every other key must be down in STABLE_FRAMES
    // consecutive reports, which filters the panel's contact bounce.
    std::set<KeyPos> current;
    for (const auto& pos : raw) {
        if (lsk_set_.contains(pos)) {
            current.insert(pos);
            continue;
        }
        // Example: a non-LSK key down in one report reaches count 1 and is not yet current; in the
        // next report it reaches 2 = STABLE_FRAMES and counts as pressed.
        if (++stable_counts_[pos] >= STABLE_FRAMES) current.insert(pos);
    }
    // A key missing from one raw report loses its count, so a bounce restarts the count. A release
    // needs no stable frames: the key falls in the first report without it.
    for (auto it = stable_counts_.begin(); it != stable_counts_.end();) {
        it = raw.contains(it->first) ? std::next(it) : stable_counts_.erase(it);
    }

    // Edges come from the debounced sets: rising is current minus previous, falling is previous
    // minus current.
    std::set<KeyPos> rising, falling;
    std::set_difference(current.begin(), current.end(), previous_.begin(), previous_.end(),
                        std::inserter(rising, rising.end()));
    std::set_difference(previous_.begin(), previous_.end(), current.begin(), current.end(),
                        std::inserter(falling, falling.end()));
    previous_ = std::move(current);

    // Runs before the edges, and falling edges run before rising ones, so a release code is sent
    // before a new key's code from the same report.
    repeat_backlight(now, actions);

    for (const auto& pos : falling) handle_falling(pos, actions);
    for (const auto& pos : rising) handle_rising(pos, now, actions);
}

void KeyLoop::on_idle(double now, KeyLoopActions& actions) { repeat_backlight(now, actions); }

// Example: a hold starting at 10.0 first repeats at max(10.5, about 10.113) = 10.5; after that
// step the next is about 10.613.
std::optional<double> KeyLoop::next_deadline() const {
    if (hold_direction_ == 0 || !hold_start_) return std::nullopt;
    return std::max(*hold_start_ + PFP_BRT_HOLD_DELAY, hold_last_step_ + PFP_BRT_REPEAT_INTERVAL);
}

void KeyLoop::repeat_backlight(double now, KeyLoopActions& actions) {
    if (hold_direction_ != 0 && hold_start_ && now - *hold_start_ >= PFP_BRT_HOLD_DELAY &&
        now - hold_last_step_ >= PFP_BRT_REPEAT_INTERVAL) {
        actions.step_backlight(hold_direction_);
        hold_last_step_ = now;
    }
}

// Releasing either backlight key ends any hold, whichever direction it had. Only codes 39 and 60
// send RELEASE_CODE.
void KeyLoop::handle_falling(KeyPos pos, KeyLoopActions& actions) {
    const std::string& name = names_.at(pos);
    const std::string key = text::to_upper(name);
    if (key == "BRT+" || key == "BRT-") {
        hold_direction_ = 0;
        hold_start_.reset();
        hold_last_step_ = 0.0;
        return;
    }
    auto code = codes_.find(pos);
    if (code != codes_.end() && needs_release(code->second)) {
        status_.log_debug("[HID] release " + name + " -> -1");
        actions.send_code(RELEASE_CODE);
    }
}

// The cooldown counts from the last accepted press of the same position. Example: accepted at
// 5.00, a rise at 5.05 is dropped, one at 5.12 is sent. It applies to BRT keys too.
void KeyLoop::handle_rising(KeyPos pos, double now, KeyLoopActions& actions) {
    auto last = last_press_.find(pos);
    if (last != last_press_.end() && now - last->second < RISING_COOLDOWN) return;
    last_press_[pos] = now;

    const std::string& name = names_.at(pos);
    const std::string key = text::to_upper(name);
    if (key == "BRT+") return start_hold(+1, now, actions);
    if (key == "BRT-") return start_hold(-1, now, actions);

    auto code = codes_.find(pos);
    if (code == codes_.end()) {
        status_.log_debug("[HID] " + key_pos_text(pos) + " " + name + " -> NO PSX CODE");
        return;
    }
    status_.log_debug("[HID] " + key_pos_text(pos) + " " + name + " -> " + std::to_string(code->second));
    // With ATC ALTN at 1, ATC (60) sends 65 then 42 instead. Its release still sends -1, because
    // handle_falling checks only the code.
    if (code->second == 60 && actions.effective_atc_altn() == 1) {
        status_.log_debug("[ATC ALTN] ATC key replaced by FMC COMM, LSKL2");
        actions.send_codes(CDU_ATC_ALTN_SEQUENCE);
        return;
    }
    actions.send_code(code->second);
}

// The first step comes at the press itself. Setting hold_last_step_ to now makes repeats wait for
// PFP_BRT_HOLD_DELAY.
void KeyLoop::start_hold(int direction, double now, KeyLoopActions& actions) {
    actions.step_backlight(direction);
    hold_direction_ = direction;
    hold_start_ = now;
    hold_last_step_ = now;
}

}  // namespace torvane
