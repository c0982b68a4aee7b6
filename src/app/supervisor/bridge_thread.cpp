// SPDX-License-Identifier: MIT
// The bridge thread as the window holds it, and its start. Both are used on the window
// thread only; the alive flag is the one field the bridge thread itself writes.

#include "app/supervisor/supervisor.hpp"
#include "core/constants.hpp"
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/status_log.hpp"

namespace torvane {

BridgeThread::~BridgeThread() { join(); }

void BridgeThread::start(StatusLog& status, std::function<void()> body) {
    join();  // a previous bridge thread has ended by now; reap it before replacing it
    auto alive = std::make_shared<std::atomic<bool>>(true);
    alive_ = alive;
    thread_ = std::thread([&status, alive, body = std::move(body)] {
        // For the system's tools and the log's readers; nothing decides by it.
        set_current_thread_name(BRIDGE_THREAD_NAME);
        try {
            body();
        } catch (const std::exception& e) {
            status.log("[ERROR] bridge thread failed: " + describe(e));
        }
        alive->store(false);
    });
}

bool BridgeThread::started() const { return alive_ != nullptr; }

bool BridgeThread::alive() const { return alive_ && alive_->load(); }

void BridgeThread::join() {
    if (thread_.joinable()) thread_.join();
}

void start_bridge_thread(SupervisedWindow& window, const BridgeRun& run) {
    Session& session = window.session();
    if (session.bridge_control.shutdown_requested()) return;
    BridgeThread& thread = window.bridge_thread();
    if (thread.alive()) return;
    thread.start(session.status, [&session, run] { run_supervisor(session, run); });
}

}  // namespace torvane
