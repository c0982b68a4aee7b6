// SPDX-License-Identifier: MIT
#pragma once
// The program's top level, free of any toolkit: the table of supported panels, the USB
// scan, and the supervisor loop that runs the bridge again and again on the bridge thread
// and decides from each run's outcome and the session's control whether to run it again.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "app/session.hpp"
#include "core/run_outcome.hpp"
#include "core/window_port.hpp"

namespace torvane {

struct DeviceChoice {
    std::string_view label;  // "PFP7 Captain"
    std::uint16_t product_id;
    std::string_view dest_id;  // "33BB"
};

// Order of automatic selection and of the settings panel's list.
inline constexpr std::array<DeviceChoice, 12> DEVICE_CHOICES{{
    {"PFP3N Captain", 0xBB35, "31BB"}, {"PFP3N Observer", 0xBB39, "31BB"}, {"PFP3N First Officer", 0xBB3D, "31BB"},
    {"MCDU Captain", 0xBB36, "32BB"},  {"MCDU Observer", 0xBB3A, "32BB"},  {"MCDU First Officer", 0xBB3E, "32BB"},
    {"PFP7 Captain", 0xBB37, "33BB"},  {"PFP7 Observer", 0xBB3B, "33BB"},  {"PFP7 First Officer", 0xBB3F, "33BB"},
    {"PFP4 Captain", 0xBB38, "34BB"},  {"PFP4 Observer", 0xBB3C, "34BB"},  {"PFP4 First Officer", 0xBB40, "34BB"},
}};

// DEVICE_CHOICE_BY_PID: the row of a product id, or nullptr.
const DeviceChoice* device_choice_by_pid(std::uint32_t product_id);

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
void _log_no_connected_device();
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

}  // namespace torvane
