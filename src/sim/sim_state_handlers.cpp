// SPDX-License-Identifier: MIT
// The simulator's light words, blank values and FMC configuration word, and the choice of
// the active CDU.
#include "core/errors.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "sim/psx_text.hpp"
#include "sim/sim_state.hpp"

#include "psx_transport.hpp"

namespace torvane {

SimState::SimState(SessionState& session, LightOutput* leds, ScreenRelay& relay, PsxTransport& transport,
                   TimerService& timers)
    : session_(session), runtime_(session.runtime_config), leds_(leds), relay_(relay), transport_(transport),
      timers_(timers) {}

bool SimState::set_active_cdu(std::string_view cdu) {
    {
        // The switch and a new Qi248 or light word on the receive thread must not overlap:
        // either could otherwise apply a stale word, or the word of a CDU no longer active.
        MutexLock switching(cdu_state_lock_);
        if (!runtime_.set_active_cdu(text::to_upper(cdu))) return false;
        std::optional<std::int64_t> qi248;
        {
            MutexLock lk(state_lock_);
            qi248 = qi248_state_;
        }
        // The LCD bit differs per CDU.
        if (qi248) apply_qi248_state(*qi248);
        // The simulator sends a light word only when it changes, so the new CDU's lights
        // are shown from its last word now; a CDU that has sent none has all lights off.
        const CduConfig& active = runtime_.get_active_cdu_config();
        const auto stored = cdu_light_words_.find(active.letter);
        const std::int64_t word = stored == cdu_light_words_.end() ? 0 : stored->second;
        if (!lights_dark_) {
            applied_light_word_ = word;
            session_.status.log_debug("[CDU LIGHTS] Qi" + std::to_string(active.lights_qi) + "=" +
                                      std::to_string(word) + " / 0x" + text::hex_upper(word, 4));
            apply_light_word(word);
        }
    }
    relay_.mark_dirty_and_send();
    return true;
}

void SimState::handle_cdu_lights(std::string_view line) {
    const auto word = parse_line_value(line);
    if (!word) return;
    const auto eq = line.find('=');
    const auto qi = parse_psx_int(line.substr(2, eq - 2));
    if (!qi) return;
    const CduConfig* cdu = cdu_of_lights_qi(*qi);
    if (cdu == nullptr) return;
    // The word is kept, and shown if its CDU is active, in one step against a switch: a
    // switch between the two would leave the LEDs on this word of a CDU no longer active.
    MutexLock switching(cdu_state_lock_);
    cdu_light_words_[cdu->letter] = *word;
    if (lights_dark_ || cdu->letter != runtime_.get_active_cdu()) return;
    if (applied_light_word_ == word) return;
    applied_light_word_ = word;
    session_.status.log_debug("[CDU LIGHTS] Qi" + std::to_string(*qi) + "=" + std::to_string(*word) + " / 0x" +
                              text::hex_upper(*word, 4));
    apply_light_word(*word);
}

void SimState::hold_lights_dark() {
    MutexLock switching(cdu_state_lock_);
    if (lights_dark_) return;
    lights_dark_ = true;
    applied_light_word_ = 0;
    session_.status.log_debug("[CDU LIGHTS] dark while the simulator is away");
    apply_light_word(0);
}

void SimState::release_lights() {
    MutexLock switching(cdu_state_lock_);
    if (!lights_dark_) return;
    lights_dark_ = false;
    const CduConfig& active = runtime_.get_active_cdu_config();
    const auto stored = cdu_light_words_.find(active.letter);
    const std::int64_t word = stored == cdu_light_words_.end() ? 0 : stored->second;
    if (applied_light_word_ == word) return;
    applied_light_word_ = word;
    session_.status.log_debug("[CDU LIGHTS] Qi" + std::to_string(active.lights_qi) + "=" + std::to_string(word) +
                              " / 0x" + text::hex_upper(word, 4));
    apply_light_word(word);
}

void SimState::apply_light_word(std::int64_t word) {
    if (leds_ == nullptr || run_stop_.stop_requested()) return;
    try {
        leds_->apply_psx_cdu_lights_bitmask(word);
    } catch (const InvalidValueError& e) {
        // A CDU button clicked after the run has closed the panel.
        if (!is_not_open_error(e)) throw;
        session_.status.log_debug("[HID] skipped light word: device is no longer open");
    }
}

void SimState::handle_cdu_blank(std::string_view line, int qi_num) {
    const auto value = parse_line_value(line);
    if (!value) return;
    const CduConfig* cdu = cdu_of_blank_qi(qi_num);
    if (!cdu) return;
    const char letter = cdu->letter;
    {
        MutexLock lk(state_lock_);
        auto& stored = cdu_blank_state_[letter];
        if (stored == *value) return;
        stored = *value;
    }
    session_.status.log_debug("[CDU BLANK] Qi" + std::to_string(qi_num) + " CDU " + std::string(1, letter) + "=" +
                              std::to_string(*value));
    if (letter == runtime_.get_active_cdu()) relay_.mark_dirty_and_send();
}

void SimState::handle_qi248(std::string_view line) {
    const auto value = parse_line_value(line);
    if (!value) return;
    {
        MutexLock switching(cdu_state_lock_);
        {
            MutexLock lk(state_lock_);
            if (qi248_state_ == value) return;
            qi248_state_ = value;
        }
        apply_qi248_state(*value);
    }
    relay_.mark_dirty_and_send();
}

// The caller holds cdu_state_lock_, so the active CDU read here is the one the word is
// applied for.
void SimState::apply_qi248_state(std::int64_t state) {
    const CduConfig& active = runtime_.get_active_cdu_config();
    step_point("qi248 apply");
    const bool nextgen = (state & QI248_NEXTGEN_FMC_BIT) != 0;
    const bool lcd = (state & static_cast<std::int64_t>(active.lcd_qi248_bit)) != 0;
    runtime_.set_from_qi248(nextgen, lcd);
    session_.status.log_debug("[CONFIG] Qi248=" + std::to_string(state) + " / 0x" + text::hex_upper(state, 8) +
                              " -> CDU " + std::string(active.label) +
                              ", CDU_COLOR=" + std::string(1, runtime_.get_cdu_color()) +
                              ", CDU_ATC_ALTN=" + std::to_string(runtime_.get_cdu_atc_altn()));
}

bool SimState::set_atc_key_mode(std::string_view mode) {
    const std::string wanted = text::to_upper(text::trim(mode));
    if (wanted != "ATC" && wanted != "ALTN") return false;
    const int atc_altn = atc_key_value_to_altn(wanted);
    runtime_.set_cdu_atc_altn(atc_altn);
    // The mode is in force whether or not the file takes it: a settings file that cannot be
    // written is no reason to drop the simulator connection.
    session_.settings.set_atc_key(atc_altn);
    return true;
}

std::int64_t SimState::cdu_blank_value(char cdu) const {
    MutexLock lk(state_lock_);
    const auto it = cdu_blank_state_.find(cdu);
    return it == cdu_blank_state_.end() ? 0 : it->second;
}

std::optional<std::int64_t> SimState::qi248_state() const {
    MutexLock lk(state_lock_);
    return qi248_state_;
}

}  // namespace torvane
