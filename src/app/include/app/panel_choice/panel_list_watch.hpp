// SPDX-License-Identifier: MIT
#pragma once
// What the settings panel shows, gathered away from the window thread: the configured
// panel (from the session's settings), the supported panels on USB and which of them another
// program holds. Gathering enumerates USB devices and tries lock files, each of which can
// block; the window only draws the last result it was handed.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <thread>

#include "core/status_log.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

struct Session;
struct SessionState;

// The device the settings name (or, failing that, the current runtime device).
struct ConfiguredDevice {
    std::string label;
    std::uint32_t product_id = 0;
    std::string dest_id;
    bool operator==(const ConfiguredDevice&) const = default;
};

// The panel the settings name, else the runtime device; a product id outside the table
// gets pfp_device_label.
ConfiguredDevice configured_device_choice(const SessionState& session);
// The current runtime device alone: no file read.
ConfiguredDevice runtime_device_choice(const SessionState& session);


struct PanelListView {
    ConfiguredDevice configured;
    std::set<std::uint16_t> connected;  // supported panels on USB
    std::set<std::uint16_t> in_use;     // of those, the ones another program holds
    bool operator==(const PanelListView&) const = default;
};

// One gathering: a USB scan of the session (the cached one unless force_scan), the lock
// states of that scan's panels and the configured device.
PanelListView gather_panel_list(Session& session, bool force_scan);

// A thread of its own that gathers on request and hands each result to sink (on that
// thread; the window's sink queues it for the window thread). A failed gathering is a
// debug line in status.
// Threads: request and wait_idle from any thread (the window); the gathering thread runs
// gather and sink. lock_ guards pending_, force_, busy_ and stop_.
class PanelListWatch {
public:
    using Gather = std::function<PanelListView(bool force_scan)>;
    PanelListWatch(StatusLog& status, std::function<void(const PanelListView&)> sink, Gather gather);
    ~PanelListWatch();  // waits for a gathering under way, then joins
    PanelListWatch(const PanelListWatch&) = delete;
    PanelListWatch& operator=(const PanelListWatch&) = delete;

    // Never waits: asks for one more gathering; requests made before it starts merge into
    // one (forced if any of them was).
    void request(bool force_scan) EXCLUDES(lock_);
    // Waits until no gathering is asked for or under way; false when timeout passed first
    // (tests, before they look at what the window shows).
    bool wait_idle(std::chrono::milliseconds timeout) EXCLUDES(lock_);

private:
    void loop() EXCLUDES(lock_);

    StatusLog& status_;
    std::function<void(const PanelListView&)> sink_;
    Gather gather_;
    Mutex lock_;
    std::condition_variable wake_;  // a request, a finished gathering or the stop
    bool pending_ GUARDED_BY(lock_) = false;
    bool force_ GUARDED_BY(lock_) = false;
    bool busy_ GUARDED_BY(lock_) = false;
    bool stop_ GUARDED_BY(lock_) = false;
    std::thread thread_;
};

}  // namespace torvane
