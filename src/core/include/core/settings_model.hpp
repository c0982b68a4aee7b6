// SPDX-License-Identifier: MIT
#pragma once
// The session's settings: what "torvane.ini" holds, read once when the program starts and
// changed only through the named operations below. Each operation checks its value, saves
// it through the line-preserving writer (SettingsStore) and tells every listener what
// changed: the simulator link takes a new address, the window redraws. Nothing else reads
// or writes the file, and nobody holds a copy that could go stale.
//
// Threads: any. values_lock_ guards the values; a save holds the store's file lock; the
// listeners are called outside values_lock_, under listeners_lock_ (so that a subscription
// that ends waits for a call in progress). Lock order: listeners_lock_, then values_lock_:
// a listener may read values() but must not subscribe, unsubscribe or change a setting.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/settings.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

class StatusLog;
struct SessionState;

struct SimulatorEndpoint {
    std::string host = "127.0.0.1";
    int port = 10747;
    bool operator==(const SimulatorEndpoint&) const = default;
};

// [GUI] FULL_X ... MINI_Y: where the window stood when it last closed; none where the file
// has no usable number.
struct WindowPositions {
    std::optional<int> full_x, full_y, mini_x, mini_y;
    bool operator==(const WindowPositions&) const = default;
};

struct SettingsValues {
    SimulatorEndpoint simulator;                                 // [PSX] host, port
    // [FMC] PID: the panel the user chose; none when the file names none or an unusable one.
    std::optional<std::uint16_t> panel;
    // Whether the settings name a panel at all (a PID key, a choice of this process, or a
    // file that could not be read): without, waiting for a panel is a first start.
    bool panel_named = false;
    DestId dest{0x33, 0xBB};                                     // [FMC] DID
    int atc_altn = 1;                                            // [FMC] ATC_KEY: 1 "ALTN", 0 "ATC"
    char active_cdu = 'L';                                       // [FMC] ACTIVE_CDU
    int brightness_step = PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP;    // [FMC] BRIGHTNESS
    WindowPositions window;                                      // [GUI]
    bool mini_on_top = true;                                     // [GUI] MINI_ON_TOP
    bool operator==(const SettingsValues&) const = default;
};

enum class SettingsChange { loaded, simulator_address, panel, atc_key, run_state, window_positions, mini_on_top };

// The answer to set_simulator_address, in words the settings panel shows.
struct AddressSaveResult {
    enum class Outcome { saved, refused, not_written } outcome = Outcome::saved;
    std::string message;
};

class SettingsModel {
public:
    using Listener = std::function<void(SettingsChange, const SettingsValues&)>;

    // Ends a listener's subscription when it goes, waiting for a call to it in progress.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(SettingsModel& model, int id) : model_(&model), id_(id) {}
        Subscription(Subscription&& other) noexcept : model_(other.model_), id_(other.id_) { other.model_ = nullptr; }
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset();

    private:
        SettingsModel* model_ = nullptr;
        int id_ = 0;
    };

    explicit SettingsModel(StatusLog& status) : status_(status) {}
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    // The file in use; empty: settings are not saved (and load finds the defaults).
    std::filesystem::path file() const { return store_.file(); }
    void set_file(std::filesystem::path file) { store_.set_file(std::move(file)); }
    // The line-preserving writer itself, for the tests of the file's format.
    SettingsStore& store() { return store_; }

    // Reads the file: every key that is missing or unusable gets its default. Returns the
    // "[CONFIG]" lines to log: one for each unusable value, for a file that cannot be read and
    // for every line a strict reader would reject. Once, when the program starts, before
    // there is anywhere to show them (and in tests).
    [[nodiscard]] std::vector<std::string> load() EXCLUDES(values_lock_, listeners_lock_);
    SettingsValues values() const EXCLUDES(values_lock_);

    // Checks the address typed by the user; a usable one is saved to [PSX] host and port
    // and, once saved, becomes the address of the runs. Logs the outcome.
    AddressSaveResult set_simulator_address(std::string_view host, std::string_view port)
        EXCLUDES(values_lock_, listeners_lock_);
    // The panel of the runs from now on, saved to [FMC] PID and DID. It stands even when the
    // save fails: the reason is returned (the caller names the panel in its line).
    std::optional<std::string> choose_panel(std::uint16_t product_id, DestId dest)
        EXCLUDES(values_lock_, listeners_lock_);
    // The ATC key's mode (1 "ALTN", 0 "ATC"), saved to [FMC] ATC_KEY. Logs the outcome.
    void set_atc_key(int atc_altn) EXCLUDES(values_lock_, listeners_lock_);
    // What a run ends with: the active CDU and the backlight step, saved to [FMC]
    // ACTIVE_CDU and BRIGHTNESS for the next run and the next start. Logs the outcome.
    void set_run_state(char active_cdu, int brightness_step) EXCLUDES(values_lock_, listeners_lock_);
    // Where the window stood, saved to [GUI]. Logs the outcome (debug lines).
    void set_window_positions(const WindowPositions& positions) EXCLUDES(values_lock_, listeners_lock_);
    // Whether the mini window stays above other windows, saved to [GUI] MINI_ON_TOP.
    void set_mini_on_top(bool on) EXCLUDES(values_lock_, listeners_lock_);

    // listener is called after each change, on the thread that made it.
    [[nodiscard]] Subscription subscribe(Listener listener) EXCLUDES(listeners_lock_);

private:
    void unsubscribe(int id) EXCLUDES(listeners_lock_);
    void notify(SettingsChange change) EXCLUDES(values_lock_, listeners_lock_);

    StatusLog& status_;
    SettingsStore store_;
    mutable Mutex values_lock_;
    SettingsValues values_ GUARDED_BY(values_lock_);
    Mutex listeners_lock_;
    std::map<int, Listener> listeners_ GUARDED_BY(listeners_lock_);
    int next_listener_id_ GUARDED_BY(listeners_lock_) = 1;
};

// Loads the session's settings and logs what load found.
void load_settings(SessionState& session);

}  // namespace torvane
