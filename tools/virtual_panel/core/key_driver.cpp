// SPDX-License-Identifier: MIT
#include "core/key_driver.hpp"

#include <algorithm>
#include <chrono>

#include "core/virtual_panel.hpp"

namespace torvane::vpanel {

// The thread starts in the body, after every member, including `start_`, has been initialised.
KeyDriver::KeyDriver(VirtualPanel& panel, double interval) : panel_(panel), reporter_(interval) {
    thread_ = std::thread([this] { loop(); });
}

// `stop_` is set under the lock so the loop cannot miss it between its check and its wait. The
// loop then notifies `done_`, so callers blocked in wait() also return before the join.
KeyDriver::~KeyDriver() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

double KeyDriver::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void KeyDriver::press(KeyId key) {
    std::lock_guard lock(mutex_);
    reporter_.press(key);
    wake_.notify_all();
}

void KeyDriver::release(KeyId key) {
    std::lock_guard lock(mutex_);
    reporter_.release(key);
    wake_.notify_all();
}

std::uint64_t KeyDriver::run(std::vector<KeyAction> script) {
    std::lock_guard lock(mutex_);
    std::uint64_t ticket = next_ticket_++;
    double start = now();
    std::vector<KeyId> keys;
    for (const KeyAction& a : script) {
        pending_.emplace(start + a.at, Pending{ticket, a});
        keys.push_back(a.key);
    }
    running_[ticket] = std::move(keys);
    wake_.notify_all();
    return ticket;
}

void KeyDriver::wait(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    // A ticket that already finished, or was never issued, returns at once because it is absent
    // from `running_`.
    done_.wait(lock, [&] { return stop_ || !running_.contains(ticket); });
}

std::vector<KeyAction> KeyDriver::click_script(KeyId key, double hold_seconds) {
    // A negative hold is clamped to 0, so the release is never queued before the press.
    return {KeyAction{0.0, key, true}, KeyAction{std::max(0.0, hold_seconds), key, false}};
}

// Each key takes 0.16 s: two keys give A down at 0, A up at 0.1, B down at 0.16 and B up at 0.26.
std::vector<KeyAction> KeyDriver::type_script(const std::vector<KeyId>& keys) {
    std::vector<KeyAction> script;
    double t = 0;
    for (KeyId key : keys) {
        script.push_back({t, key, true});
        script.push_back({t + CLICK_SECONDS, key, false});
        t += CLICK_SECONDS + TYPE_GAP_SECONDS;
    }
    return script;
}

// While holding the lock, each pass applies due actions, sends due reports, retires finished
// tickets, then sleeps until the next due time or a notification.
void KeyDriver::loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        double t = now();
        while (!pending_.empty() && pending_.begin()->first <= t) {
            // The action is copied before erase, because erasing destroys the map entry.
            const KeyAction a = pending_.begin()->second.action;
            pending_.erase(pending_.begin());
            if (a.down) reporter_.press(a.key);
            else reporter_.release(a.key);
        }
        while (auto report = reporter_.poll(t)) {
            // The panel takes its own lock; it never calls back into the driver.
            panel_.push_key_report(*report);
        }
        // A ticket is finished once none of its actions are queued and the reporter holds none of
        // its keys, which lets a deferred release reach a report first.
        for (auto it = running_.begin(); it != running_.end();) {
            bool has_pending = std::any_of(pending_.begin(), pending_.end(),
                                           [&](const auto& p) { return p.second.ticket == it->first; });
            bool holds = std::any_of(it->second.begin(), it->second.end(),
                                     [&](KeyId k) { return reporter_.held(k); });
            if (!has_pending && !holds) {
                it = running_.erase(it);
                done_.notify_all();
            } else {
                ++it;
            }
        }
        std::optional<double> next = reporter_.next_due();
        // Sleeps until whichever comes first, the reporter's next report or the next queued
        // action; with neither, it waits for a notification.
        if (!pending_.empty()) next = next ? std::min(*next, pending_.begin()->first) : pending_.begin()->first;
        if (next) {
            wake_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, *next - now())));
        } else {
            wake_.wait(lock);
        }
    }
    done_.notify_all();
}

}  // namespace torvane::vpanel
