// SPDX-License-Identifier: MIT
#pragma once
// Runs the key reporter on its own thread: presses and releases from the window, and
// timed scripts ("press", "hold", "type") from the control commands, handing each key
// report to the panel. Called from any thread; `mutex_` guards every field but thread_.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/key_reporter.hpp"

namespace torvane::vpanel {

class VirtualPanel;

inline constexpr double CLICK_SECONDS = 0.1;
// Between two typed keys: the bridge ignores a second press of one key within 0.1 s.
inline constexpr double TYPE_GAP_SECONDS = 0.06;

struct KeyAction {
    double at = 0;  // seconds after the script starts
    KeyId key = 0;
    bool down = false;
};

class KeyDriver {
public:
    explicit KeyDriver(VirtualPanel& panel, double interval = KEY_REPORT_INTERVAL);
    ~KeyDriver();
    KeyDriver(const KeyDriver&) = delete;
    KeyDriver& operator=(const KeyDriver&) = delete;

    void press(KeyId key);
    void release(KeyId key);
    // Runs a script; returns a ticket for wait().
    std::uint64_t run(std::vector<KeyAction> script);
    // Blocks until the script's actions ran and its keys' releases were reported.
    void wait(std::uint64_t ticket);
    // Scripts of the control commands.
    static std::vector<KeyAction> click_script(KeyId key, double hold_seconds);
    static std::vector<KeyAction> type_script(const std::vector<KeyId>& keys);

private:
    struct Pending {
        std::uint64_t ticket;
        KeyAction action;
    };
    void loop();
    double now() const;

    VirtualPanel& panel_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    KeyReporter reporter_;
    std::multimap<double, Pending> pending_;
    std::map<std::uint64_t, std::vector<KeyId>> running_;  // ticket -> keys it presses
    std::uint64_t next_ticket_ = 1;
    bool stop_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

}  // namespace torvane::vpanel
