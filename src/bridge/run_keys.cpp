// SPDX-License-Identifier: MIT
#include "run_keys.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "core/errors.hpp"
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

// The longest a key read waits, and so the longest a raised stop goes unseen: hidapi has no
// way to wake a read that waits.
constexpr int STOP_CHECK_MS = 50;

class RunKeyActions : public KeyLoopActions {
public:
    RunKeyActions(RunOutputs& run, const RuntimeConfig& runtime) : run_(run), runtime_(runtime) {}
    void step_backlight(int delta) override {
        run_.leds->change_screen_brightness_step(delta);
        run_.psx_sender->show_brightness_overlay(run_.leds->get_screen_brightness_step());
    }
    void send_code(int code) override { run_.psx_sender->send_code(code); }
    void send_codes(std::span<const int> codes) override { run_.psx_sender->send_codes(codes); }
    int effective_atc_altn() override { return runtime_.get_cdu_atc_altn(); }

private:
    RunOutputs& run_;
    const RuntimeConfig& runtime_;
};

// How long the key read may wait at time now: until the next keep-alive, the held
// backlight key's next repeat, or the stop-check bound, whichever comes first; rounded up
// so the read does not return just before the deadline it waits for.
int read_wait_ms(double now, double keepalive_due, std::optional<double> repeat_due) {
    double due = std::min(keepalive_due, now + STOP_CHECK_MS / 1000.0);
    if (repeat_due) due = std::min(due, *repeat_due);
    if (due <= now) return 0;
    return std::min(STOP_CHECK_MS, static_cast<int>(std::ceil((due - now) * 1000.0)));
}

bool means_panel_gone(const std::exception& e) {
    return dynamic_cast<const IoError*>(&e) != nullptr || is_not_open_error(e);
}

// Hands what a read returned (no report: n is 0) to the key rules. False when the panel is
// gone, told to run_end.
bool feed_keys(StatusLog& status, KeyLoop& keys, RunKeyActions& actions, std::span<const std::uint8_t> report,
               double now, RunEnd& run_end) {
    try {
        if (report.empty()) {
            keys.on_idle(now, actions);
        } else {
            keys.on_report(report, now, actions);
        }
    } catch (const std::exception& e) {
        // Only a backlight step reaches the panel from here. An I/O error or a closed
        // panel means it is gone; anything else (a frame that could not be composed, a
        // timer that could not start) leaves the panel usable, so the run goes on.
        if (!means_panel_gone(e)) {
            status.log("[HID] key handling error: " + describe(e));
            return true;
        }
        run_end.lose_panel("backlight step", e);
        return false;
    }
    return true;
}

}  // namespace

RunOutcome run_keys(SessionState& session, const StopToken& stop, const BridgeRunOptions& options, RunOutputs& run,
                    KeyLoop& keys, RunEnd& run_end) {
    TimerClock& clock = *options.clock;
    RunKeyActions actions(run, session.runtime_config);
    std::array<std::uint8_t, READ_SIZE> buf{};
    double last_keepalive = clock.now();

    while (!stop.stop_requested()) {
        // The read blocks until a report arrives, the next deadline of the loop or the
        // stop-check bound, so a quiet panel costs a few wake-ups a second and a key is
        // taken the moment its report is there. It runs without the HID lock: writes of
        // other threads go on meanwhile, and the panel is closed only after the loop.
        std::size_t n = 0;
        try {
            n = run.device->read_timeout(buf, read_wait_ms(clock.now(), last_keepalive + options.keepalive_interval,
                                                           keys.next_deadline()));
        } catch (const std::exception& e) {
            run_end.lose_panel("read", e);
            return RunOutcome::panel_lost;
        }
        const double now = clock.now();
        if (now - last_keepalive >= options.keepalive_interval) {
            try {
                run.leds->refresh_screen_brightness_keepalive();
                last_keepalive = now;
            } catch (const std::exception& e) {
                run_end.lose_panel("keep-alive", e);
                return RunOutcome::panel_lost;
            }
        }
        if (n == 0 && stop.stop_requested()) break;
        if (!feed_keys(session.status, keys, actions, std::span<const std::uint8_t>(buf.data(), n), now, run_end))
            return RunOutcome::panel_lost;
    }
    return RunOutcome::stopped;
}

}  // namespace torvane
