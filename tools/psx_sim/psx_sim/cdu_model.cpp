// SPDX-License-Identifier: MIT
#include "psx_sim/cdu_model.hpp"

#include "psx_sim/cdu_pages.hpp"
#include "psx_sim/key_codes.hpp"

namespace torvane::psx_sim {

// Only the page comes from the caller; every other part of the state keeps its CduState defaults.
CduModel::CduModel(Page start, std::chrono::milliseconds clr_hold) : clr_hold_(clr_hold) { state_.page = start; }

std::string CduModel::title() const { return page_title(state_); }

// Tries the key classes in a fixed order (release, typed character, line select, mode key, then
// the remaining function keys), and the first class that claims the code wins.
bool CduModel::press(int code, Clock::time_point now) {
    if (code == key::RELEASE) {
        release(now);
        return true;
    }
    if (const auto c = typed_char(code)) {
        type_char(*c);
        return true;
    }
    if (const auto lsk = line_select(code)) {
        select_line(state_, *lsk);
        return true;
    }
    if (const auto page = page_for_key(code)) {
        state_.page = *page;
        return true;
    }
    switch (code) {
        case key::CLR:
            // Records when CLR went down so release can tell a hold from a tap; the single-step
            // clear happens at once, so a held CLR first removes one item and then clears
            // everything on release.
            clr_down_since_ = now;
            clear_pressed();
            return true;
        case key::DEL: delete_pressed(); return true;
        case key::EXEC: exec_pressed(); return true;
        case key::PLUS_MINUS: plus_minus(); return true;
        case key::PREV:
        case key::NEXT: return true;  // every page here has one page only
        default: return false;
    }
}

void CduModel::type_char(char c) {
    state_.message.reset();
    state_.delete_armed = false;
    // Characters past the capacity are dropped without a message; typing also removes any message
    // and disarms DELETE.
    if (state_.scratch.size() < SCRATCHPAD_CAPACITY) state_.scratch.push_back(c);
}

// Toggles a trailing sign, so "12-" becomes "12+" and back; otherwise a '-' is appended if there
// is room.
void CduModel::plus_minus() {
    state_.message.reset();
    state_.delete_armed = false;
    std::string& s = state_.scratch;
    if (!s.empty() && s.back() == '-')
        s.back() = '+';
    else if (!s.empty() && s.back() == '+')
        s.back() = '-';
    else if (s.size() < SCRATCHPAD_CAPACITY)
        s.push_back('-');
}

// Each CLR removes one thing, in this priority: the message, then the armed DELETE, then the last
// scratchpad character.
void CduModel::clear_pressed() {
    if (state_.message) {
        state_.message.reset();
    } else if (state_.delete_armed) {
        state_.delete_armed = false;
    } else if (!state_.scratch.empty()) {
        state_.scratch.pop_back();
    }
}

void CduModel::release(Clock::time_point now) {
    // A release with no CLR down, such as the release of any other key, changes nothing.
    if (!clr_down_since_) return;
    const auto held = now - *clr_down_since_;
    clr_down_since_.reset();
    if (held >= clr_hold_) {
        state_.message.reset();
        state_.delete_armed = false;
        state_.scratch.clear();
    }
}

void CduModel::delete_pressed() {
    if (state_.scratch.empty() && !state_.message) state_.delete_armed = true;
}

// EXEC acts only on a pending modification: it becomes the active route and the EXEC light bit is
// cleared.
void CduModel::exec_pressed() {
    if (!state_.mod) return;
    state_.route = std::move(*state_.mod);
    state_.mod.reset();
    state_.lights &= ~LIGHT_EXEC;
}

CduScreen CduModel::render() const {
    CduScreen screen;
    render_page(state_, screen);
    // The scratchpad text is drawn after the page, over whatever the page put in that row.
    screen.put(SCRATCHPAD_ROW, 0, state_.scratchpad_text());
    return screen;
}

}  // namespace torvane::psx_sim
