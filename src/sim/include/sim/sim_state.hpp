// SPDX-License-Identifier: MIT
#pragma once
// SimState: the simulator-state half of the simulator link. Turns the simulator's light
// words, blank values and FMC configuration word (Qi248) into the panel's LEDs, blank
// screens, the CDU colour and the ATC key mode; owns the choice of the active CDU; and
// acts on the short commands typed into the active scratchpad, clearing that scratchpad
// afterwards with a CLR press and release.
//
// Threads: the receive thread (the handlers and the scratchpad commands), the window
// thread (set_active_cdu), the link's timer thread (the clearing pairs) and the owner's
// thread (stop).
// Locks and what they guard:
//   cdu_state_lock_: makes the choice of the active CDU, a new Qi248 word and a new light
//                    word one step each: the word and the active CDU are read and applied
//                    (to the runtime configuration, to the LEDs) without another path in between, so
//                    the LEDs never end on a word of a CDU that is no longer active. Guards
//                    cdu_light_words_, applied_light_word_ and lights_dark_. Taken before state_lock_,
//                    the runtime configuration's lock and the LED controller's locks; never held while
//                    a frame is sent.
//   state_lock_    : cdu_blank_state_, qi248_state_. A leaf lock (also taken under the
//                    screen relay's frame lock), never held while calling out.
//   clear_lock_    : the clearing pairs in progress and whether new ones may still be timed.
//                    Taken before the timer service's lock; never held while a line is written.
// Set before use, read-only afterwards: leds_, step_hook_, run_stop_.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/session_state.hpp"
#include "core/stop.hpp"
#include "core/thread_annotations.hpp"
#include "panel/panel_outputs.hpp"
#include "sim/screen_relay.hpp"
#include "sim/step_hook.hpp"
#include "sim/timer_service.hpp"

namespace torvane {

class PsxTransport;  // the link's connection half, inside the library

inline constexpr std::int64_t QI248_NEXTGEN_FMC_BIT = 0x2000;
inline constexpr double CDU_COMMAND_CLEAR_HOLD_SECONDS = 1.0;

class SimState {
public:
    // leds may be null. session: the active CDU, the Qi248 colours and the ATC key mode,
    // and the settings file the mode is saved to. The session, the relay, the transport and
    // the timer service must outlive the state; the owner calls release_held_keys before
    // the service stops.
    SimState(SessionState& session, LightOutput* leds, ScreenRelay& relay, PsxTransport& transport,
             TimerService& timers);
    SimState(const SimState&) = delete;
    SimState& operator=(const SimState&) = delete;

    void set_step_hook(StepHook hook) { step_hook_ = std::move(hook); }
    // Raised when the run that owns the link ends: no light word reaches the panel after it.
    void set_run_stop(StopToken stop) { run_stop_ = std::move(stop); }

    bool set_active_cdu(std::string_view cdu) EXCLUDES(cdu_state_lock_, state_lock_);
    bool set_atc_key_mode(std::string_view mode);

    // Routing targets of the receive path.
    // Light words of every CDU: each CDU's last word is kept, the active CDU's reaches the
    // LEDs.
    void handle_cdu_lights(std::string_view line) EXCLUDES(cdu_state_lock_);
    // While the simulator is away the LEDs are off; light words (and CDU switches) are
    // remembered meanwhile. release_lights shows the active CDU's last word again.
    void hold_lights_dark() EXCLUDES(cdu_state_lock_);
    void release_lights() EXCLUDES(cdu_state_lock_);
    void handle_cdu_blank(std::string_view line, int qi_num) EXCLUDES(state_lock_);
    void handle_qi248(std::string_view line) EXCLUDES(cdu_state_lock_, state_lock_);
    void apply_qi248_state(std::int64_t state) REQUIRES(cdu_state_lock_);

    // The active CDU's scratchpad value; true when it was a command (and was acted on).
    bool try_scratchpad_command(std::string_view value) EXCLUDES(clear_lock_);
    // Clears a CDU's scratchpad on the caller's thread: CLR pressed, held, released. The
    // hold ends early when the link stops.
    void clear_scratchpad_command(const std::string& source_qh_name);
    // The same without making the caller wait: the press and, a hold later, the release
    // are run by the link's timer service.
    void clear_scratchpad_command_async(const std::string& source_qh_name) EXCLUDES(clear_lock_);
    // Stopping, while the connection is still there: every clearing pair not yet finished
    // is finished now (pressed if it was not yet, then released), and later ones are not
    // timed any more. Called after the stop flag is up.
    void release_held_keys() EXCLUDES(clear_lock_);

    // Observers (any thread).
    std::int64_t cdu_blank_value(char cdu) const EXCLUDES(state_lock_);
    std::optional<std::int64_t> qi248_state() const EXCLUDES(state_lock_);

    Mutex& cdu_state_lock() RETURN_CAPABILITY(cdu_state_lock_) { return cdu_state_lock_; }

private:
    struct ClearingPair {
        std::string qh_name;
        TimerService::TimerId timer = 0;  // the press, then the release
        bool pressed = false;
    };
    void clearing_step(std::uint64_t token) EXCLUDES(clear_lock_);
    void press_clr(const std::string& qh_name);
    void release_clr(const std::string& qh_name);
    // The LEDs show `word` unless the run is ending (it darkens the panel then); a panel
    // closed meanwhile (a CDU button clicked after the run) is passed over.
    void apply_light_word(std::int64_t word) REQUIRES(cdu_state_lock_);
    void step_point(std::string_view point) const {
        if (step_hook_) step_hook_(point);
    }

    SessionState& session_;
    RuntimeConfig& runtime_;
    LightOutput* leds_;
    ScreenRelay& relay_;
    PsxTransport& transport_;
    TimerService& timers_;
    StepHook step_hook_;
    StopToken run_stop_;

    Mutex cdu_state_lock_ ACQUIRED_BEFORE(state_lock_);
    mutable Mutex state_lock_;
    std::map<char, std::int64_t> cdu_blank_state_ GUARDED_BY(state_lock_){{'L', 0}, {'C', 0}, {'R', 0}};
    // The last light word of each CDU, active or not (a CDU absent: none received yet), and
    // the word the LEDs were last given (none before the first).
    std::map<char, std::int64_t> cdu_light_words_ GUARDED_BY(cdu_state_lock_);
    std::optional<std::int64_t> applied_light_word_ GUARDED_BY(cdu_state_lock_);
    bool lights_dark_ GUARDED_BY(cdu_state_lock_) = false;
    std::optional<std::int64_t> qi248_state_ GUARDED_BY(state_lock_);

    Mutex clear_lock_;
    std::map<std::uint64_t, ClearingPair> clearing_ GUARDED_BY(clear_lock_);
    std::uint64_t next_clearing_ GUARDED_BY(clear_lock_) = 0;
    bool clearing_closed_ GUARDED_BY(clear_lock_) = false;
};

}  // namespace torvane
