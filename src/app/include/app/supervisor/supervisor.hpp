// SPDX-License-Identifier: MIT
#pragma once
// The program's top level, free of any toolkit: the supervisor loop that runs the bridge
// again and again on the bridge thread and decides from each run's outcome and the
// session's control whether to run it again. The USB scan and the panel claim are the
// session's (app/usb_scan.hpp, app/panel_claim.hpp); the table of supported panels is
// core/device_table.hpp; which panel a run gets is decided inside the library
// (runtime_device.hpp beside its sources).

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

inline constexpr double USB_RECONNECT_INTERVAL = 3.0;

// The body of the bridge thread: chooses a panel or waits for one, runs the bridge, and runs
// it again after a restart until the session's control asks for the end. run is one bridge
// run (bridge_main outside tests).
void run_supervisor(Session& session, const BridgeRun& run);

// The bridge thread as the window holds it.
class BridgeThread {
public:
    ~BridgeThread();
    // Starts a thread named "PSX Bridge" (not detached: joined by the owner); an exception
    // out of body is logged to status.
    void start(StatusLog& status, std::function<void()> body);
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

// Window-thread operations. A bridge thread runs run_supervisor unless the program is
// ending or one runs already.
void start_bridge_thread(SupervisedWindow& window, const BridgeRun& run);
// A panel picked in the settings panel: made current and saved, then the bridge restarts
// with it, or a new bridge thread starts when none runs.
void select_device(SupervisedWindow& window, const DeviceChoice& choice, const BridgeRun& run);

}  // namespace torvane
