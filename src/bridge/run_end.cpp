// SPDX-License-Identifier: MIT
#include "run_end.hpp"

#include <string>

#include "core/errors.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {

void log_shutdown_error(StatusLog& status, const char* tag, const std::exception& e) {
    if (is_not_open_error(e)) return;
    status.log_debug(std::string(tag) + " shutdown error: " + describe(e));
}

void save_run_settings(SessionState& session, RunOutputs& run) {
    // The link hears no more addresses: it is about to stop.
    run.address_changes.reset();
    session.settings.set_run_state(session.runtime_config.get_active_cdu(), run.leds->get_screen_brightness_step());
}

// Dark LEDs and a blank screen: what the panel shows once nothing drives it.
void darken_panel(StatusLog& status, RunOutputs& run) {
    try {
        run.leds->force_blackout();
    } catch (const std::exception& e) {
        log_shutdown_error(status, "[PFP LED]", e);
    }
    try {
        run.display->force_blank_display();
    } catch (const std::exception& e) {
        log_shutdown_error(status, "[CDU]", e);
    }
}

// The link first (its threads write to the outputs), the panel's handle last.
void stop_outputs(RunOutputs& run) {
    try {
        if (run.psx_sender && !run.psx_stopped) {
            run.psx_stopped = true;
            run.psx_sender->stop();
        }
    } catch (...) {
    }
    try {
        run.display->stop();
    } catch (...) {
    }
    try {
        run.leds->stop();
    } catch (...) {
    }
    try {
        run.device->close();
    } catch (...) {
    }
}

}  // namespace

RunEnd::RunEnd(SessionState& session, const StopToken& stop, const BridgeRunOptions& options)
    : session_(session), forward_(stop, [this] { end_.request_stop(); }), on_panel_lost_(options.on_panel_lost) {}

void RunEnd::lose_panel(const char* what_failed, const std::exception& e) {
    StatusLog& status = session_.status;
    status.log_debug(std::string("[HID] ") + what_failed + " failed: " + describe(e));
    status.log("[HID] CDU disconnected");
    end_.request_stop();
    if (on_panel_lost_) on_panel_lost_();
}

void end_run(SessionState& session, RunOutputs& run, bool disconnected) {
    save_run_settings(session, run);
    darken_panel(session.status, run);
    stop_outputs(run);
    session.status.log(disconnected ? "[END] Please restart" : "[END]");
}

}  // namespace torvane
