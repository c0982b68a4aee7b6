// SPDX-License-Identifier: MIT
#include "bridge/bridge_run.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "bridge/address_follow.hpp"
#include "bridge/key_loop.hpp"
#include "stop_wait.hpp"
#include "core/bridge_status.hpp"
#include "sim/link_status.hpp"
#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/platform/system_name.hpp"
#include "core/runtime_config.hpp"
#include "core/session_state.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "core/thread_annotations.hpp"
#include "core/window_port.hpp"
#include "panel/display_sender.hpp"
#include "panel/hid_device.hpp"
#include "panel/led_controller.hpp"
#include "panel/panel_access.hpp"
#include "sim/psx_sender.hpp"

namespace torvane {

namespace {

// The longest a key read waits, and so the longest a raised stop goes unseen: hidapi has no
// way to wake a read that waits.
constexpr int STOP_CHECK_MS = 50;
constexpr double OPEN_RETRY_SECONDS = 3.0;

constexpr const char* SCRATCHPAD_BANNER[] = {
    "",
    "┌─────────────────────────────┐",
    "│ Scratchpad commands         │",
    "├─────────────────────────────┤",
    "│ CDU-L     Left CDU          │",
    "│ CDU-C     Center CDU        │",
    "│ CDU-R     Right CDU         │",
    "│ CDU-ATC   ATC key mode      │",
    "│ CDU-ALTN  ALTN page mode    │",
    "└─────────────────────────────┘",
};


// Everything a run starts on the panel and the simulator side. The window may keep the
// link after the run has ended (until the supervisor withdraws it), so the link shares
// ownership of the outputs it points at and of the HID lock they use.
struct RunOutputs {
    std::shared_ptr<HidDevice> device;
    Mutex hid_lock;
    std::unique_ptr<PfpLedController> leds;
    std::unique_ptr<DirectHidDisplaySender> display;
    std::unique_ptr<PsxSender> psx;
    bool psx_stopped = false;
    // The link takes each simulator address the user saves while it runs.
    SettingsModel::Subscription address_changes;

    ~RunOutputs() {
        address_changes.reset();
        // The link's threads use the outputs: stop them first.
        if (psx && !psx_stopped) psx->stop();
    }
};

class RunKeyActions : public KeyLoopActions {
public:
    RunKeyActions(RunOutputs& run, const RuntimeConfig& runtime) : run_(run), runtime_(runtime) {}
    void step_backlight(int delta) override {
        run_.leds->change_screen_brightness_step(delta);
        run_.psx->show_brightness_overlay(run_.leds->get_screen_brightness_step());
    }
    void send_code(int code) override { run_.psx->send_code(code); }
    void send_codes(std::span<const int> codes) override { run_.psx->send_codes(codes); }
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

void log_device_not_found(StatusLog& status, const SimulatorConfig& cfg) {
    status.log("");
    status.log("[ERROR] WINCTRL CDU not found.");
    status.log("[ERROR] Expected VID=" + text::hex_upper(cfg.vendor_id, 4) +
               " PID=" + text::hex_upper(cfg.product_id, 4));
    status.log("");
    status.log("[ERROR] Check the [FMC] pid setting in torvane.ini.");
    status.log("[ERROR] Also check that the CDU is connected and visible in " + std::string(system_name()) + ".");
    status.log("");
}

bool means_panel_gone(const std::exception& e) {
    return dynamic_cast<const IoError*>(&e) != nullptr || is_not_open_error(e);
}

void log_shutdown_error(StatusLog& status, const char* tag, const std::exception& e) {
    if (is_not_open_error(e)) return;
    status.log_debug(std::string(tag) + " shutdown error: " + describe(e));
}

// The end-of-run steps: each runs even if an earlier one failed.
void end_run(SessionState& session, RunOutputs& run, bool disconnected) {
    StatusLog& status = session.status;
    run.address_changes.reset();
    session.settings.set_run_state(session.runtime_config.get_active_cdu(), run.leds->get_screen_brightness_step());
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
    try {
        if (run.psx && !run.psx_stopped) {
            run.psx_stopped = true;
            run.psx->stop();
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
    status.log(disconnected ? "[END] Please restart" : "[END]");
}

// The run's own end: raised by its owner's stop and by a lost panel. The link watches it,
// so no frame or light word goes to the panel once the run is ending.
class RunEnd {
public:
    RunEnd(SessionState& session, const StopToken& stop, const BridgeRunOptions& options)
        : session_(session), forward_(stop, [this] { end_.request_stop(); }), on_panel_lost_(options.on_panel_lost) {}

    StopToken token() const { return end_.get_token(); }

    // The panel stopped answering (what failed names the call): the run ends as unplugged,
    // and its owner hears of it before the end steps log their line.
    void lose_panel(const char* what_failed, const std::exception& e) {
        StatusLog& status = session_.status;
        status.log_debug(std::string("[HID] ") + what_failed + " failed: " + describe(e));
        status.log("[HID] CDU disconnected");
        end_.request_stop();
        if (on_panel_lost_) on_panel_lost_();
    }

    // A panel that stops answering during start-up is treated like one unplugged in the loop.
    RunOutcome lose_panel_during_startup(RunOutputs& run, const std::exception& e) {
        lose_panel("start-up write", e);
        end_run(session_, run, true);
        return RunOutcome::panel_lost;
    }

private:
    SessionState& session_;
    StopSource end_;
    StopCallback forward_;
    std::function<void()> on_panel_lost_;
};

}  // namespace

RunOutcome bridge_main(SessionState& session, const StopToken& stop, const BridgeRunOptions& options) {
    TimerClock& clock = *options.clock;
    RunEnd run_end(session, stop, options);
    StatusLog& status = session.status;
    status.start();
    if (status.debug()) status.log("[CONFIG] Debug logging enabled");

    const SimulatorConfig cfg = load_config(session);
    const KeyMap map = load_map(status);
    KeyLoop keys(map, status);

    std::vector<HidDeviceInfo> devices;
    try {
        devices = options.hid_backend->enumerate(cfg.vendor_id, cfg.product_id);
    } catch (const std::exception& e) {
        status.log_debug("[HID] USB scan failed: " + describe(e));
    }
    // The supervisor has locked one panel for this run: that one, and no other, is opened.
    if (const std::string locked = session.device.path.load(); !locked.empty())
        std::erase_if(devices, [&locked](const HidDeviceInfo& d) { return d.path != locked; });
    if (devices.empty()) {
        log_device_not_found(status, cfg);
        return RunOutcome::ended;
    }
    const HidDeviceInfo& info = devices.front();
    status.log_debug("[HID] Using '" + info.product_string + "' if=" + std::to_string(info.interface_number) +
                     " usage_page=" + std::to_string(info.usage_page) + " usage=" + std::to_string(info.usage));

    auto run = std::make_shared<RunOutputs>();
    try {
        run->device = options.hid_backend->open_path(info.path);
        options.panel_access->note_opened();
        publish_panel_status(session, PanelStatus{PanelState::Connected, pfp_device_label(cfg.product_id)});
    } catch (const std::exception& e) {
        // Seen when the device vanishes between the scan and the open, or lacks access
        // rights; the supervisor scans again after a pause instead of spinning.
        options.panel_access->log_open_failure(status, info.path, e);
        return wait_for_stop(stop, clock, OPEN_RETRY_SECONDS) ? RunOutcome::stopped : RunOutcome::panel_lost;
    }
    try {
        run->device->set_nonblocking(true);
    } catch (...) {
    }

    const DestId dest = session.device.dest.load();
    run->leds = std::make_unique<PfpLedController>(session, run->device, &run->hid_lock, dest);
    run->display = std::make_unique<DirectHidDisplaySender>(session, run->device, run->hid_lock, dest);
    if (options.display_sleep) run->display->set_sleep(options.display_sleep);
    if (options.font_payload) run->display->use_font_payload(*options.font_payload);
    try {
        run->leds->start();
    } catch (const std::exception& e) {
        return run_end.lose_panel_during_startup(*run, e);
    }
    try {
        run->display->start();
    } catch (const FontError& e) {
        // Nothing is left lit or open: the LEDs go dark and the handle is released, so the
        // error block stays the last thing the user reads.
        run->leds->stop();
        try {
            run->device->close();
        } catch (...) {
        }
        status.log("");
        status.log(std::string("[ERROR] ") + e.what());
        status.log("");
        return RunOutcome::ended;
    } catch (const std::exception& e) {
        return run_end.lose_panel_during_startup(*run, e);
    }
    // A close or a device switch during the welcome pause ends it: the run goes straight
    // to its end steps, and the simulator never sees a link that would only be stopped.
    bool stopped = stop.stop_requested();
    if (!stopped) {
        try {
            run->display->show_welcome_screen(VERSION, 0.0);
        } catch (const std::exception& e) {
            return run_end.lose_panel_during_startup(*run, e);
        }
        if (options.welcome_seconds > 0) stopped = wait_for_stop(stop, clock, options.welcome_seconds);
        stopped = stopped || stop.stop_requested();
    }
    if (stopped) {
        end_run(session, *run, false);
        return RunOutcome::stopped;
    }

    run->psx = std::make_unique<PsxSender>(session, cfg.host, cfg.port, run->display.get(), run->leds.get(),
                                           MIN_SEND_INTERVAL, clock);
    run->psx->set_connect_retry_delay(options.psx_connect_retry_delay);
    run->psx->set_run_stop(run_end.token());
    // The listener hears the changes; the state the link starts in (connecting to the
    // configured address) is told here, before any change can follow it.
    run->psx->set_status_listener(
        [&session](const SimulatorLinkStatus& status) { publish_link_status(session, window_link_status(status)); });
    publish_link_status(session, window_link_status(SimulatorLinkStatus{SimulatorLinkStatus::State::connecting,
                                                               SimulatorAddress{cfg.host, cfg.port}, std::nullopt}));
    run->psx->start();
    run->address_changes = follow_simulator_address(session, *run->psx, SimulatorEndpoint{cfg.host, cfg.port});
    if (WindowPort* window = session.window.load())
        window->set_psx_sender(std::shared_ptr<CduLink>(run, run->psx.get()));

    status.log_debug("[RUN] HID keys -> active PSX CDU, active PSX CDU screen -> direct HID display, "
                     "active PSX CDU lights -> direct HID LEDs.");
    for (const char* line : SCRATCHPAD_BANNER) status.log_highlight(line);

    RunKeyActions actions(*run, session.runtime_config);
    std::array<std::uint8_t, READ_SIZE> buf{};
    double last_keepalive = clock.now();
    bool disconnected = false;

    while (!stop.stop_requested()) {
        // The read blocks until a report arrives, the next deadline of the loop or the
        // stop-check bound, so a quiet panel costs a few wake-ups a second and a key is
        // taken the moment its report is there. It runs without the HID lock: writes of
        // other threads go on meanwhile, and the panel is closed only after the loop.
        std::size_t n = 0;
        try {
            n = run->device->read_timeout(buf, read_wait_ms(clock.now(), last_keepalive + options.keepalive_interval,
                                                            keys.next_deadline()));
        } catch (const std::exception& e) {
            run_end.lose_panel("read", e);
            disconnected = true;
            break;
        }
        const double now = clock.now();
        if (now - last_keepalive >= options.keepalive_interval) {
            try {
                run->leds->refresh_screen_brightness_keepalive();
                last_keepalive = now;
            } catch (const std::exception& e) {
                run_end.lose_panel("keep-alive", e);
                disconnected = true;
                break;
            }
        }
        if (n == 0 && stop.stop_requested()) break;
        try {
            if (n == 0) {
                keys.on_idle(now, actions);
            } else {
                keys.on_report(std::span<const std::uint8_t>(buf.data(), n), now, actions);
            }
        } catch (const std::exception& e) {
            // Only a backlight step reaches the panel from here. An I/O error or a closed
            // panel means it is gone; anything else (a frame that could not be composed, a
            // timer that could not start) leaves the panel usable, so the run goes on.
            if (!means_panel_gone(e)) {
                status.log("[HID] key handling error: " + describe(e));
                continue;
            }
            run_end.lose_panel("backlight step", e);
            disconnected = true;
            break;
        }
    }

    end_run(session, *run, disconnected);
    return disconnected ? RunOutcome::panel_lost : RunOutcome::stopped;
}

BridgeRun supervised_bridge_run(SessionState& session, BridgeRunOptions options) {
    return [&session, options = std::move(options)](StopToken stop, const std::function<void()>& on_panel_lost) {
        BridgeRunOptions run_options = options;
        run_options.on_panel_lost = on_panel_lost;
        return bridge_main(session, stop, run_options);
    };
}

}  // namespace torvane
