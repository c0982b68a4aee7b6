// SPDX-License-Identifier: MIT
// Short commands typed into the active CDU's scratchpad in the simulator, and the
// clearing of that scratchpad afterwards.
#include <array>
#include <vector>

#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "sim/psx_text.hpp"
#include "sim/sim_state.hpp"

namespace torvane {

namespace {

enum class CommandKind { SelectCdu, AtcKeyMode };

struct ScratchpadCommand {
    std::string_view text;  // compared with the trimmed, upper-cased scratchpad
    CommandKind kind;
    std::string_view argument;  // CDU letter or ATC key mode
};

constexpr std::array<ScratchpadCommand, 11> SCRATCHPAD_COMMANDS{{
    {"CDU-L", CommandKind::SelectCdu, "L"},
    {"CDU LEFT", CommandKind::SelectCdu, "L"},
    {"CDU-C", CommandKind::SelectCdu, "C"},
    {"CDU CENTER", CommandKind::SelectCdu, "C"},
    {"CDU CENTRE", CommandKind::SelectCdu, "C"},
    {"CDU-R", CommandKind::SelectCdu, "R"},
    {"CDU RIGHT", CommandKind::SelectCdu, "R"},
    {"CDU-ATC", CommandKind::AtcKeyMode, "ATC"},
    {"CDU ATC", CommandKind::AtcKeyMode, "ATC"},
    {"CDU-ALTN", CommandKind::AtcKeyMode, "ALTN"},
    {"CDU ALTN", CommandKind::AtcKeyMode, "ALTN"},
}};

constexpr int CLR_KEY_CODE = 39;
constexpr int RELEASE_KEY_CODE = -1;

}  // namespace

bool SimState::try_scratchpad_command(std::string_view value) {
    const std::string text = text::to_upper(text::trim(value));
    const ScratchpadCommand* command = nullptr;
    for (const auto& c : SCRATCHPAD_COMMANDS)
        if (c.text == text) command = &c;
    if (command == nullptr) return false;

    const CduConfig& source = runtime_.get_active_cdu_config();
    const std::string source_qh(source.key_qh);
    if (command->kind == CommandKind::SelectCdu) {
        // The command row is not stored: the source keeps its old scratchpad until the
        // simulator sends the cleared row.
        set_active_cdu(command->argument);
        clear_scratchpad_command_async(source_qh);
        return true;
    }
    clear_scratchpad_command_async(source_qh);
    relay_.store_text_row(source.last_screen_qs(), std::string());
    relay_.mark_dirty_and_send();  // the panel shows the empty scratchpad without waiting
    set_atc_key_mode(command->argument);
    return true;
}

void SimState::press_clr(const std::string& qh_name) {
    transport_.send_raw_psx_line(qh_name + "=" + std::to_string(CLR_KEY_CODE));
}

void SimState::release_clr(const std::string& qh_name) {
    transport_.send_raw_psx_line(qh_name + "=" + std::to_string(RELEASE_KEY_CODE));
}

void SimState::clear_scratchpad_command(const std::string& source_qh_name) {
    press_clr(source_qh_name);
    // Held for the whole time unless the link stops; the key is released either way, so
    // the simulator is never left with CLR held down.
    transport_.stop_event().wait(CDU_COMMAND_CLEAR_HOLD_SECONDS);
    release_clr(source_qh_name);
}

// A clearing pair belongs to whoever takes its timer: the timer thread when the timer
// fires, or release_held_keys when it cancels the timer first. So each line goes out once,
// and the release never before the press.
void SimState::clear_scratchpad_command_async(const std::string& source_qh_name) {
    {
        MutexLock lk(clear_lock_);
        if (!clearing_closed_) {
            const std::uint64_t token = ++next_clearing_;
            const auto timer = timers_.schedule("CDU clear", 0.0, [this, token] { clearing_step(token); });
            if (timer != 0) {
                clearing_.emplace(token, ClearingPair{source_qh_name, timer, false});
                return;
            }
        }
    }
    // The link is stopping: nothing is timed any more, and the hold ends at once.
    clear_scratchpad_command(source_qh_name);
}

void SimState::clearing_step(std::uint64_t token) {
    std::string qh_name;
    bool press = false;
    {
        MutexLock lk(clear_lock_);
        const auto it = clearing_.find(token);
        if (it == clearing_.end()) return;
        qh_name = it->second.qh_name;
        if (it->second.pressed) {
            clearing_.erase(it);
        } else {
            it->second.pressed = true;
            it->second.timer = 0;  // this thread holds the pair until its release is timed
            press = true;
        }
    }
    if (!press) {
        release_clr(qh_name);
        return;
    }
    press_clr(qh_name);
    bool release_now = false;
    {
        MutexLock lk(clear_lock_);
        const auto it = clearing_.find(token);  // still there: a pair without a timer is left alone
        TimerService::TimerId release = 0;
        if (!clearing_closed_)
            release = timers_.schedule("CDU clear", CDU_COMMAND_CLEAR_HOLD_SECONDS, [this, token] { clearing_step(token); });
        if (release != 0) {
            it->second.timer = release;
        } else {
            clearing_.erase(it);
            release_now = true;
        }
    }
    if (release_now) release_clr(qh_name);
}

void SimState::release_held_keys() {
    std::vector<ClearingPair> owed;
    {
        MutexLock lk(clear_lock_);
        clearing_closed_ = true;
        for (auto it = clearing_.begin(); it != clearing_.end();) {
            // A pair whose timer has begun (or whose press is being written) is finished by
            // the timer thread, which sees clearing_closed_ and releases at once.
            if (it->second.timer != 0 && timers_.cancel(it->second.timer)) {
                owed.push_back(std::move(it->second));
                it = clearing_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& pair : owed) {
        if (!pair.pressed) press_clr(pair.qh_name);
        release_clr(pair.qh_name);
    }
}

}  // namespace torvane
