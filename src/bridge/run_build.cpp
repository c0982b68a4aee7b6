// SPDX-License-Identifier: MIT
#include "run_build.hpp"

#include <string>
#include <vector>

#include "bridge/address_follow.hpp"
#include "core/bridge_status.hpp"
#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/platform/system_name.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "core/window_port.hpp"
#include "sim/link_status.hpp"
#include "stop_wait.hpp"

namespace torvane {

namespace {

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

// The panel this run drives: the first one of the configured kind, or the one the
// supervisor has locked for it. Logs the error block when there is none.
std::optional<HidDeviceInfo> find_panel(SessionState& session, const BridgeRunOptions& options,
                                        const SimulatorConfig& cfg) {
    StatusLog& status = session.status;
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
        return std::nullopt;
    }
    const HidDeviceInfo& info = devices.front();
    status.log_debug("[HID] Using '" + info.product_string + "' if=" + std::to_string(info.interface_number) +
                     " usage_page=" + std::to_string(info.usage_page) + " usage=" + std::to_string(info.usage));
    return info;
}

// The panel's handle, or null when it could not be opened (the failure is logged).
std::shared_ptr<HidDevice> open_panel(SessionState& session, const BridgeRunOptions& options,
                                      const SimulatorConfig& cfg, const HidDeviceInfo& info) {
    std::shared_ptr<HidDevice> device;
    try {
        device = options.hid_backend->open_path(info.path);
        options.panel_access->note_opened();
        publish_panel_status(session, PanelStatus{PanelState::Connected, pfp_device_label(cfg.product_id)});
    } catch (const std::exception& e) {
        options.panel_access->log_open_failure(session.status, info.path, e);
        return nullptr;
    }
    try {
        device->set_nonblocking(true);
    } catch (...) {
    }
    return device;
}

// The lights and the display on the opened panel, not started yet.
std::shared_ptr<RunOutputs> make_outputs(SessionState& session, const BridgeRunOptions& options,
                                         std::shared_ptr<HidDevice> device) {
    auto run = std::make_shared<RunOutputs>();
    run->device = std::move(device);
    const DestId dest = session.device.dest.load();
    run->leds = std::make_unique<PfpLedController>(session, run->device, &run->hid_lock, dest);
    run->display = std::make_unique<DirectHidDisplaySender>(session, run->device, run->hid_lock, dest);
    if (options.display_sleep) run->display->set_sleep(options.display_sleep);
    if (options.font_payload) run->display->use_font_payload(*options.font_payload);
    return run;
}

// A damaged font leaves nothing lit or open: the LEDs go dark and the handle is released,
// so the error block stays the last thing the user reads.
void close_after_font_error(StatusLog& status, RunOutputs& run, const FontError& e) {
    run.leds->stop();
    try {
        run.device->close();
    } catch (...) {
    }
    status.log("");
    status.log(std::string("[ERROR] ") + e.what());
    status.log("");
}

// A panel that stops answering during start-up is treated like one unplugged in the loop.
RunOutcome lose_panel_during_startup(RunEnd& run_end, const std::exception& e) {
    run_end.lose_panel("start-up write", e);
    return RunOutcome::panel_lost;
}

// Starts the lights and the display (the font upload), then lets the welcome screen stand
// until the link may start. Nothing when the run goes on to its link; otherwise how it
// ended: a damaged font (ended, nothing left open), a stop, or a panel lost on the way.
std::optional<RunOutcome> start_panel(SessionState& session, RunOutputs& run, const StopToken& stop,
                                      const BridgeRunOptions& options, RunEnd& run_end) {
    try {
        run.leds->start();
    } catch (const std::exception& e) {
        return lose_panel_during_startup(run_end, e);
    }
    try {
        run.display->start();
    } catch (const FontError& e) {
        close_after_font_error(session.status, run, e);
        return RunOutcome::ended;
    } catch (const std::exception& e) {
        return lose_panel_during_startup(run_end, e);
    }
    // A close or a device switch during the welcome pause ends it: the run goes straight
    // to its end steps, and the simulator never sees a link that would only be stopped.
    if (stop.stop_requested()) return RunOutcome::stopped;
    try {
        run.display->show_welcome_screen(VERSION, 0.0);
    } catch (const std::exception& e) {
        return lose_panel_during_startup(run_end, e);
    }
    bool stopped = false;
    if (options.welcome_seconds > 0) stopped = wait_for_stop(stop, *options.clock, options.welcome_seconds);
    if (stopped || stop.stop_requested()) return RunOutcome::stopped;
    return std::nullopt;
}

// The simulator link, started; the window gets it too, sharing ownership of the outputs.
void start_link(SessionState& session, const std::shared_ptr<RunOutputs>& outputs, const SimulatorConfig& cfg,
                const BridgeRunOptions& options, const RunEnd& run_end) {
    RunOutputs& run = *outputs;
    run.psx_sender = std::make_unique<PsxSender>(session, cfg.host, cfg.port, run.display.get(), run.leds.get(),
                                          MIN_SEND_INTERVAL, *options.clock);
    run.psx_sender->set_connect_retry_delay(options.psx_connect_retry_delay);
    run.psx_sender->set_run_stop(run_end.token());
    // The listener hears the changes; the state the link starts in (connecting to the
    // configured address) is told here, before any change can follow it.
    run.psx_sender->set_status_listener(
        [&session](const SimulatorLinkStatus& status) { publish_link_status(session, window_link_status(status)); });
    publish_link_status(session, window_link_status(SimulatorLinkStatus{SimulatorLinkStatus::State::connecting,
                                                               SimulatorAddress{cfg.host, cfg.port}, std::nullopt}));
    run.psx_sender->start();
    run.address_changes = follow_simulator_address(session, *run.psx_sender, SimulatorEndpoint{cfg.host, cfg.port});
    if (WindowPort* window = session.window.load())
        window->set_psx_sender(std::shared_ptr<PsxSenderPort>(outputs, run.psx_sender.get()));
}

void log_run_banner(StatusLog& status) {
    status.log_debug("[RUN] HID keys -> active PSX CDU, active PSX CDU screen -> direct HID display, "
                     "active PSX CDU lights -> direct HID LEDs.");
    for (const char* line : SCRATCHPAD_BANNER) status.log_highlight(line);
}

}  // namespace

BuiltRun build_run(SessionState& session, const StopToken& stop, const BridgeRunOptions& options, RunEnd& run_end) {
    StatusLog& status = session.status;
    status.start();
    if (status.debug()) status.log("[CONFIG] Debug logging enabled");

    const SimulatorConfig cfg = load_config(session);
    BuiltRun run;
    run.keys = std::make_unique<KeyLoop>(load_map(status), status);

    const std::optional<HidDeviceInfo> info = find_panel(session, options, cfg);
    if (!info) {
        run.outcome = RunOutcome::ended;
        return run;
    }
    std::shared_ptr<HidDevice> device = open_panel(session, options, cfg, *info);
    if (!device) {
        // Seen when the device vanishes between the scan and the open, or lacks access
        // rights; the supervisor scans again after a pause instead of spinning.
        run.outcome = wait_for_stop(stop, *options.clock, OPEN_RETRY_SECONDS) ? RunOutcome::stopped
                                                                              : RunOutcome::panel_lost;
        return run;
    }

    run.outputs = make_outputs(session, options, std::move(device));
    run.outcome = start_panel(session, *run.outputs, stop, options, run_end);
    // A damaged font has closed what the run opened: no end steps follow it.
    if (run.outcome == RunOutcome::ended) run.outputs.reset();
    if (run.outcome) return run;

    start_link(session, run.outputs, cfg, options, run_end);
    log_run_banner(status);
    return run;
}

}  // namespace torvane
