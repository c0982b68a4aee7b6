// SPDX-License-Identifier: MIT
#pragma once
// The program's top level, free of any toolkit: the USB scan, and the supervisor loop that
// runs the bridge again and again on the bridge thread and decides from each run's outcome
// and the session's control whether to run it again. The table of supported panels is
// core/device_table.hpp.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "app/session.hpp"
#include "core/clock.hpp"
#include "core/device_table.hpp"
#include "core/event.hpp"
#include "core/run_outcome.hpp"
#include "core/window_port.hpp"

namespace torvane {

// The supervisor's time base: the scan cache ages by it, and the wait between two scans for
// a panel runs on it. The monotonic clock unless a test installed its own; nullptr puts
// the monotonic clock back.
TimerClock& supervisor_clock();
void set_supervisor_clock(TimerClock* clock);

inline constexpr double USB_RECONNECT_INTERVAL = 3.0;
inline constexpr double USB_SCAN_CACHE_SECONDS = 3.0;

// Supported product ids connected now; a cached result up to 3 s old unless forced. The
// cache ages by supervisor_clock().
std::set<std::uint16_t> _scan_connected_pids(bool force);
void reset_scan_cache();  // tests
// The configured panel when it is a supported one: the unsaved choice of this process if
// there is one (UNSAVED_DEVICE_CHOICE), else [FMC] PID from the settings file.
std::optional<std::uint16_t> _configured_device_pid();
// With save, a failed save is logged and the choice kept as UNSAVED_DEVICE_CHOICE; a
// successful one clears it.
const DeviceChoice& _set_runtime_device(const DeviceChoice& choice, bool save);
const DeviceChoice* _resolve_connected_device(bool force_scan = true);
// The waiting block: a wait for a panel to be plugged in when the settings name none (no
// file, or no [FMC] PID), the two "[ERROR]" lines when they name one that is not supported,
// else the configured panel.
void _log_no_connected_device();
// "PFP3N, MCDU, PFP7, PFP4": the supported models in table order.
std::string supported_models_text();
void _log_reconnect_retry();

// The body of the bridge thread. run is one bridge run (bridge_main outside tests).
void _bridge_thread_main(Session& session, const BridgeRun& run);

// The bridge thread as the window holds it.
class BridgeThread {
public:
    ~BridgeThread();
    // Starts a thread named "PSX Bridge" (not detached: joined by the owner).
    void start(std::function<void()> body);
    bool started() const;
    bool alive() const;  // answers at once
    void join();

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> alive_;
};

// The window as the supervisor sees it (implemented by the status window).
class SupervisedWindow : public WindowPort {
public:
    virtual Session& session() = 0;
    virtual BridgeThread& bridge_thread() = 0;
    virtual void update_title() = 0;
    virtual void close_settings() = 0;  // settings panel and its device list
    virtual void redraw() = 0;
};

// Window-thread operations.
void _start_bridge_thread(SupervisedWindow& window, const BridgeRun& run);
void _select_device(SupervisedWindow& window, const DeviceChoice& choice, const BridgeRun& run);

// Program start before the window: "--debug" in any case, runtime defaults, console
// clear, settings path, the "[END]" filter.
void prepare_program(Session& session, int argc, char** argv);
// The start's lines that say where things are: "[CONFIG] settings file: {path}", and the
// log file when one is written. Once the status log has its sink.
void log_program_files(const std::filesystem::path& log_file);

}  // namespace torvane
