// SPDX-License-Identifier: MIT
// The session's settings: the named changes, each checked, saved and told to who listens.
#include "core/settings_model.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/simulator_address.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "settings_keys.hpp"

namespace torvane {

using namespace settings_keys;

// Move assignment first drops this subscription's own registration, then takes the other's. The
// other is left with a null model, so its reset does nothing; self-assignment changes nothing.
SettingsModel::Subscription& SettingsModel::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        model_ = other.model_;
        id_ = other.id_;
        other.model_ = nullptr;
    }
    return *this;
}

void SettingsModel::Subscription::reset() {
    // After the first call model_ is null, so calling reset again unsubscribes nothing.
    if (model_) model_->unsubscribe(id_);
    model_ = nullptr;
}

SettingsValues SettingsModel::values() const {
    MutexLock lk(values_lock_);
    // Returns a copy, so the caller keeps a consistent snapshot after the lock is released.
    return values_;
}

// The address is checked first, and refused input touches neither the file nor the values. values_
// and listeners change only after both keys have been saved.
AddressSaveResult SettingsModel::set_simulator_address(std::string_view host_text, std::string_view port_text) {
    const SimulatorAddressCheck check = check_simulator_address(host_text, port_text);
    if (check.problem) {
        status_.log("[CONFIG] simulator address not saved: " + *check.problem);
        return {AddressSaveResult::Outcome::refused, *check.problem};
    }
    try {
        store_.save(PSX, HOST, check.host);
        store_.save(PSX, PORT, check.port);
    } catch (const std::exception& e) {
        status_.log("[CONFIG] failed to save the simulator address: " + describe(e));
        return {AddressSaveResult::Outcome::not_written, "Not saved: the settings file cannot be written"};
    }
    status_.log("[CONFIG] PSX host=" + check.host + " port=" + std::to_string(check.port) + " saved to torvane.ini");
    {
        MutexLock lk(values_lock_);
        values_.simulator = {check.host, check.port};
    }
    notify(SettingsChange::simulator_address);
    return {AddressSaveResult::Outcome::saved, "Saved: connecting to " + check.host + ":" + std::to_string(check.port)};
}

// The values are updated and listeners told even when saving fails. The save error text is
// returned, or nullopt when both keys were written.
std::optional<std::string> SettingsModel::choose_panel(std::uint16_t product_id, DestId dest) {
    {
        MutexLock lk(values_lock_);
        values_.panel = product_id;
        values_.panel_named = true;
        values_.dest = dest;
    }
    std::optional<std::string> problem;
    try {
        // Written as four upper-case hex digits, so 0xBB37 becomes "BB37".
        store_.save(FMC, PID, text::hex_upper(product_id, 4));
        store_.save(FMC, DID, dest_id_text(dest));
    } catch (const std::exception& e) {
        problem = describe(e);
    }
    notify(SettingsChange::panel);
    return problem;
}

void SettingsModel::set_atc_key(int atc_altn) {
    const std::string ini_value = atc_altn_to_ini_value(atc_altn);
    {
        MutexLock lk(values_lock_);
        // Any value other than 1 is stored as 0, matching the "ATC" text written to the file.
        values_.atc_altn = atc_altn == 1 ? 1 : 0;
    }
    try {
        store_.save(FMC, ATC_KEY, ini_value);
        status_.log("[CONFIG] FMC ATC_KEY=" + ini_value + " saved to torvane.ini");
    } catch (const std::exception& e) {
        status_.log("[CONFIG] failed to save ATC_KEY: " + describe(e));
    }
    notify(SettingsChange::atc_key);
}

void SettingsModel::set_run_state(char active_cdu, int brightness_step) {
    {
        MutexLock lk(values_lock_);
        values_.active_cdu = active_cdu;
        // The values keep the clamped step while the file receives the step as given; load clamps
        // it again when it reads the file.
        values_.brightness_step = std::clamp(brightness_step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    }
    try {
        store_.save(FMC, ACTIVE_CDU, std::string(1, active_cdu));
        store_.save(FMC, BRIGHTNESS, brightness_step);
        status_.log_debug("[CONFIG] saved ACTIVE_CDU=" + std::string(1, active_cdu) +
                          " BRIGHTNESS=" + std::to_string(brightness_step));
    } catch (const std::exception& e) {
        status_.log("[CONFIG] failed to save runtime settings: " + describe(e));
    }
    notify(SettingsChange::run_state);
}

void SettingsModel::set_window_positions(const WindowPositions& positions) {
    {
        MutexLock lk(values_lock_);
        values_.window = positions;
    }
    try {
        const std::vector<std::pair<const char*, std::optional<int>>> keys{
            {FULL_X, positions.full_x}, {FULL_Y, positions.full_y}, {MINI_X, positions.mini_x}, {MINI_Y, positions.mini_y}};
        // Only positions that have values are written, so a nullopt leaves that key's old line in
        // the file.
        for (const auto& [key, value] : keys)
            if (value) store_.save(GUI, key, *value);
        auto shown = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
        status_.log_debug("[CONFIG] saved GUI FULL=(" + shown(positions.full_x) + "," + shown(positions.full_y) +
                          ") MINI=(" + shown(positions.mini_x) + "," + shown(positions.mini_y) + ")");
    } catch (const std::exception& e) {
        // Failures here are logged only at debug level.
        status_.log_debug("[CONFIG] failed to save GUI position: " + describe(e));
    }
    notify(SettingsChange::window_positions);
}

void SettingsModel::set_mini_on_top(bool on) {
    {
        MutexLock lk(values_lock_);
        values_.mini_on_top = on;
    }
    try {
        store_.save(GUI, MINI_ON_TOP, on ? 1 : 0);
        status_.log("[CONFIG] GUI MINI_ON_TOP=" + std::string(on ? "1" : "0") + " saved to torvane.ini");
    } catch (const std::exception& e) {
        status_.log("[CONFIG] failed to save MINI_ON_TOP: " + describe(e));
    }
    notify(SettingsChange::mini_on_top);
}

SettingsModel::Subscription SettingsModel::subscribe(Listener listener) {
    MutexLock lk(listeners_lock_);
    // Each id is taken once from an increasing counter; the returned Subscription uses it to
    // unsubscribe.
    const int id = next_listener_id_++;
    listeners_.emplace(id, std::move(listener));
    return Subscription(*this, id);
}

void SettingsModel::unsubscribe(int id) {
    MutexLock lk(listeners_lock_);
    listeners_.erase(id);
}

void SettingsModel::notify(SettingsChange change) {
    MutexLock lk(listeners_lock_);
    // values() is taken while listeners_lock_ is held, so here values_lock_ is taken after
    // listeners_lock_. Every listener is given this same snapshot.
    const SettingsValues now = values();
    for (const auto& [id, listener] : listeners_) listener(change, now);
}

}  // namespace torvane
