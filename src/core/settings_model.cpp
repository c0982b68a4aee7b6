// SPDX-License-Identifier: MIT
// The session's settings: the one place that knows every section, key, default and range
// of the settings file, reads it once and saves each change.
#include "core/settings_model.hpp"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/errors.hpp"
#include "core/session_state.hpp"
#include "core/simulator_address.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"

namespace torvane {

namespace {

// Sections and keys as the file spells them.
constexpr const char* PSX = "PSX";
constexpr const char* HOST = "host";
constexpr const char* PORT = "port";
constexpr const char* FMC = "FMC";
constexpr const char* PID = "PID";
constexpr const char* DID = "DID";
constexpr const char* ATC_KEY = "ATC_KEY";
constexpr const char* ACTIVE_CDU = "ACTIVE_CDU";
constexpr const char* BRIGHTNESS = "BRIGHTNESS";
constexpr const char* GUI = "GUI";
constexpr const char* FULL_X = "FULL_X";
constexpr const char* FULL_Y = "FULL_Y";
constexpr const char* MINI_X = "MINI_X";
constexpr const char* MINI_Y = "MINI_Y";
constexpr const char* MINI_ON_TOP = "MINI_ON_TOP";

constexpr const char* DEFAULT_DID = "33BB";

// The lines load finds to say, in order.
using Lines = std::vector<std::string>;

// reason: why, when the value alone does not tell.
void log_invalid(Lines& lines, std::string_view key, std::string_view value, std::string_view fallback,
                 std::string_view reason = {}) {
    lines.push_back("[CONFIG] invalid " + std::string(key) + "='" + text::shorten(value, 80) + "'" +
               (reason.empty() ? std::string() : ": " + std::string(reason)) + "; using " +
               std::string(fallback));
}

std::optional<int> parse_int(std::string_view text) {
    const auto value = text::parse_whole_number(text);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<bool> parse_switch(std::string_view text) {
    const std::string value = text::to_upper(text::trim(text));
    for (const char* on : {"1", "ON", "YES", "TRUE"})
        if (value == on) return true;
    for (const char* off : {"0", "OFF", "NO", "FALSE"})
        if (value == off) return false;
    return std::nullopt;
}

struct ReadFile {
    IniDocument document;
    bool unreadable = false;
};

ReadFile read_for_load(SettingsStore& store, Lines& lines) {
    const std::string name = store.file().filename().string();
    IniParseResult parsed;
    try {
        parsed = store.read();
    } catch (const std::exception& e) {
        lines.push_back("[CONFIG] cannot read " + name + ": " + describe(e) + "; using defaults");
        return {{}, true};
    }
    for (const std::string& problem : parsed.problems) lines.push_back("[CONFIG] " + name + " " + problem);
    return {std::move(parsed.document), false};
}

SimulatorEndpoint read_simulator(const IniDocument& ini, Lines& lines) {
    SimulatorEndpoint out;
    const std::string default_host = out.host;
    if (const auto value = ini.get(PSX, HOST)) {
        // The rule of the settings panel: a file edited by hand or written by an older
        // version may hold a host the C library would read as some other address.
        const std::string host(text::trim(*value));
        const SimulatorHost checked = classify_simulator_host(host);
        if (checked.form == SimulatorHost::Form::refused)
            log_invalid(lines, "PSX host", host, default_host, host.empty() ? std::string() : checked.problem);
        else
            out.host = host;
    }
    if (const auto value = ini.get(PSX, PORT)) {
        const auto port = text::parse_whole_number(*value);
        if (port && *port >= 1 && *port <= 65535)
            out.port = static_cast<int>(*port);
        else
            log_invalid(lines, "PSX port", text::trim(*value), std::to_string(out.port));
    }
    return out;
}

void read_panel(const IniDocument& ini, bool unreadable, Lines& lines, SettingsValues& out) {
    const auto pid_value = ini.get(FMC, PID);
    out.panel_named = pid_value.has_value() || unreadable;
    if (pid_value) {
        out.panel = parse_product_id(*pid_value);
        if (!out.panel) log_invalid(lines, "FMC PID", text::trim(*pid_value), "BB37");
    }
    std::string did = text::to_upper(text::trim(ini.get(FMC, DID).value_or(DEFAULT_DID)));
    for (std::size_t at; (at = did.find("0X")) != std::string::npos;) did.erase(at, 2);
    try {
        if (did.size() != 4) throw InvalidValueError("destination id length");
        out.dest = parse_dest_id(did);
    } catch (const InvalidValueError&) {
        log_invalid(lines, "FMC DID", did, DEFAULT_DID);
    }
}

void read_run_state(const IniDocument& ini, Lines& lines, SettingsValues& out) {
    std::string atc_key = text::to_upper(text::trim(ini.get(FMC, ATC_KEY).value_or("ALTN")));
    if (atc_key != "ATC" && atc_key != "ALTN") {
        log_invalid(lines, "FMC ATC_KEY", atc_key, "ALTN");
        atc_key = "ALTN";
    }
    out.atc_altn = atc_key_value_to_altn(atc_key);

    const std::string cdu = text::to_upper(text::trim(ini.get(FMC, ACTIVE_CDU).value_or("L")));
    if (cdu != "L" && cdu != "C" && cdu != "R")
        log_invalid(lines, "FMC ACTIVE_CDU", cdu, "L");
    else
        out.active_cdu = cdu[0];

    long long step = PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP;
    if (const auto value = ini.get(FMC, BRIGHTNESS)) {
        if (const auto number = text::parse_whole_number(*value))
            step = *number;
        else
            log_invalid(lines, "FMC BRIGHTNESS", text::trim(*value),
                        std::to_string(PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP));
    }
    out.brightness_step = static_cast<int>(std::clamp<long long>(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1));
}

void read_window(const IniDocument& ini, Lines& lines, SettingsValues& out) {
    // Positions are the window's own bookkeeping: an unusable one is simply not used.
    auto position = [&](const char* key) -> std::optional<int> {
        const auto value = ini.get(GUI, key);
        return value ? parse_int(*value) : std::nullopt;
    };
    out.window = {position(FULL_X), position(FULL_Y), position(MINI_X), position(MINI_Y)};
    if (const auto value = ini.get(GUI, MINI_ON_TOP)) {
        if (const auto on = parse_switch(*value))
            out.mini_on_top = *on;
        else
            log_invalid(lines, "GUI MINI_ON_TOP", text::trim(*value), "1");
    }
}

}  // namespace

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
    if (model_) model_->unsubscribe(id_);
    model_ = nullptr;
}

std::vector<std::string> SettingsModel::load() {
    Lines lines;
    const ReadFile file = read_for_load(store_, lines);
    SettingsValues loaded;
    loaded.simulator = read_simulator(file.document, lines);
    read_panel(file.document, file.unreadable, lines, loaded);
    read_run_state(file.document, lines, loaded);
    read_window(file.document, lines, loaded);
    {
        MutexLock lk(values_lock_);
        values_ = loaded;
    }
    notify(SettingsChange::loaded);
    return lines;
}

void load_settings(SessionState& session) {
    for (const std::string& line : session.settings.load()) session.status.log(line);
}

SettingsValues SettingsModel::values() const {
    MutexLock lk(values_lock_);
    return values_;
}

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

std::optional<std::string> SettingsModel::choose_panel(std::uint16_t product_id, DestId dest) {
    {
        MutexLock lk(values_lock_);
        values_.panel = product_id;
        values_.panel_named = true;
        values_.dest = dest;
    }
    std::optional<std::string> problem;
    try {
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
        for (const auto& [key, value] : keys)
            if (value) store_.save(GUI, key, *value);
        auto shown = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
        status_.log_debug("[CONFIG] saved GUI FULL=(" + shown(positions.full_x) + "," + shown(positions.full_y) +
                          ") MINI=(" + shown(positions.mini_x) + "," + shown(positions.mini_y) + ")");
    } catch (const std::exception& e) {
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
    const SettingsValues now = values();
    for (const auto& [id, listener] : listeners_) listener(change, now);
}

}  // namespace torvane
