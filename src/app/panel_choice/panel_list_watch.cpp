// SPDX-License-Identifier: MIT
// The settings panel's facts, gathered on a thread of their own (see the header).
#include "app/panel_choice/panel_list_watch.hpp"

#include <exception>
#include <tuple>

#include "app/session.hpp"
#include "core/device_table.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"

namespace torvane {

namespace {

// A table row supplies its own label and destination id; an unknown pid keeps the session's
// current destination and gets a derived label.
ConfiguredDevice device_choice_of(const SessionState& session, std::uint32_t pid) {
    const std::string dest = dest_id_text(session.device.dest.load());
    if (const DeviceChoice* row = device_choice_by_pid(pid))
        return ConfiguredDevice{std::string(row->label), row->product_id, std::string(row->dest_id)};
    return ConfiguredDevice{pfp_device_label(pid), pid, dest};
}

}  // namespace

ConfiguredDevice runtime_device_choice(const SessionState& session) {
    return device_choice_of(session, session.device.product_id.load());
}

ConfiguredDevice configured_device_choice(const SessionState& session) {
    // Without a configured panel the runtime device stands.
    return device_choice_of(session, session.settings.values().panel.value_or(session.device.product_id.load()));
}

PanelListView gather_panel_list(Session& session, bool force_scan) {
    PanelListView view;
    // The scan first: the lock states below are those of this scan's panels.
    view.connected = session.usb_scan.pids(force_scan);
    // panels_in_use reuses its cached answer while the scan number has not moved, so it describes
    // the panels whose pids were just read.
    view.in_use = session.panel_claim.panels_in_use();
    view.configured = configured_device_choice(session);
    return view;
}

// The worker thread starts at once and sleeps until a request or destruction.
PanelListWatch::PanelListWatch(StatusLog& status, std::function<void(const PanelListView&)> sink, Gather gather)
    : status_(status), sink_(std::move(sink)), gather_(std::move(gather)), thread_([this] { loop(); }) {}

PanelListWatch::~PanelListWatch() {
    {
        MutexLock lk(lock_);
        // Set under the lock so that loop, which checks stop_ before it sleeps, cannot miss the
        // wake-up.
        stop_ = true;
    }
    wake_.notify_all();
    // Join waits for a gather already running; a pending request is dropped, because loop checks
    // stop_ before pending_.
    thread_.join();
}

void PanelListWatch::request(bool force_scan) {
    {
        MutexLock lk(lock_);
        pending_ = true;
        // Requests coalesce: several calls before the worker wakes give one gather, and it is
        // forced if any call asked for that.
        force_ = force_ || force_scan;
    }
    wake_.notify_all();
}

bool PanelListWatch::wait_idle(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    UniqueMutexLock lk(lock_);
    while (pending_ || busy_) {
        // On timeout the state is checked once more, since the worker may have finished just as
        // the deadline passed.
        if (wake_.wait_until(lk.native(), until) == std::cv_status::timeout) return !pending_ && !busy_;
    }
    return true;
}

void PanelListWatch::loop() {
    UniqueMutexLock lk(lock_);
    while (true) {
        while (!stop_ && !pending_) wake_.wait(lk.native());
        if (stop_) return;
        // The flags are taken and cleared under the lock, so a request made during the gather sets
        // pending_ again and causes another round.
        const bool force = force_;
        pending_ = false;
        force_ = false;
        busy_ = true;
        // Unlocked during gather and sink so that request and wait_idle are not blocked by a slow
        // scan.
        lk.unlock();
        try {
            const PanelListView view = gather_(force);
            sink_(view);
        } catch (const std::exception& e) {
            // A failure is logged at debug level only, and the loop goes on serving requests.
            status_.log_debug("[HID] gathering the panel list failed: " + describe(e));
        }
        lk.lock();
        busy_ = false;
        // Wakes wait_idle callers, which share this condition variable with request and the
        // destructor.
        wake_.notify_all();
    }
}

}  // namespace torvane
