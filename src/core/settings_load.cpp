// SPDX-License-Identifier: MIT
// Reading the settings file once: every key's value after its checks, or its default with
// a line that says why.
#include "core/settings_model.hpp"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/errors.hpp"
#include "core/session_state.hpp"
#include "core/simulator_address.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "settings_keys.hpp"

namespace torvane {

using namespace settings_keys;

namespace {

// The lines load finds to say, in order.
using Lines = std::vector<std::string>;

// reason: why, when the value alone does not tell.
void log_invalid(Lines& lines, std::string_view key, std::string_view value, std::string_view fallback,
                 std::string_view reason = {}) {
    // Example: key "FMC PID", value "ZZ", fallback "BB37" and no reason give "[CONFIG] invalid FMC
    // PID='ZZ'; using BB37". The value is shortened to 80 characters.
    lines.push_back("[CONFIG] invalid " + std::string(key) + "='" + text::shorten(value, 80) + "'" +
               (reason.empty() ? std::string() : ": " + std::string(reason)) + "; using " +
               std::string(fallback));
}

std::optional<int> parse_int(std::string_view text) {
    const auto value = text::parse_whole_number(text);
    // The parsed number is wider than int, so it is range-checked first: "3000000000" gives
    // nullopt instead of a wrapped value.
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<bool> parse_switch(std::string_view text) {
    // Trimmed and compared without case: " yes " gives true, "Off" gives false, and "2" gives
    // nullopt.
    const std::string value = text::to_upper(text::trim(text));
    for (const char* on : {"1", "ON", "YES", "TRUE"})
        if (value == on) return true;
    for (const char* off : {"0", "OFF", "NO", "FALSE"})
        if (value == off) return false;
    return std::nullopt;
}

struct ReadFile {
    IniDocument document;
    // Marks a file that failed to read, as opposed to one that read fine but lacks keys.
    bool unreadable = false;
};

// A read exception becomes one line and an empty document with unreadable set. Parse problems are
// logged one line each, but the parsed document is still used.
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
    // Starts from SimulatorEndpoint's defaults; each key replaces its default only when it passes
    // its check.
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
        // A port outside 1..65535 or not a whole number keeps the default.
        if (port && *port >= 1 && *port <= 65535)
            out.port = static_cast<int>(*port);
        else
            log_invalid(lines, "PSX port", text::trim(*value), std::to_string(out.port));
    }
    return out;
}

void read_panel(const IniDocument& ini, bool unreadable, Lines& lines, SettingsValues& out) {
    const auto pid_value = ini.get(FMC, PID);
    // True when the PID key is present, even if its value is invalid, and also when the file could
    // not be read.
    out.panel_named = pid_value.has_value() || unreadable;
    if (pid_value) {
        out.panel = parse_product_id(*pid_value);
        if (!out.panel) log_invalid(lines, "FMC PID", text::trim(*pid_value), "BB37");
    }
    std::string did = text::to_upper(text::trim(ini.get(FMC, DID).value_or(DEFAULT_DID)));
    // Every "0X" is removed wherever it appears, so "0x33bb" becomes "33BB". The search restarts
    // after each erase until none remain.
    for (std::size_t at; (at = did.find("0X")) != std::string::npos;) did.erase(at, 2);
    try {
        // A wrong length and a parse failure both leave out.dest as SettingsValues built it and
        // log the default.
        if (did.size() != 4) throw InvalidValueError("destination id length");
        out.dest = parse_dest_id(did);
    } catch (const InvalidValueError&) {
        log_invalid(lines, "FMC DID", did, DEFAULT_DID);
    }
}

void read_run_state(const IniDocument& ini, Lines& lines, SettingsValues& out) {
    // A missing key counts as ALTN, and an unknown value is logged and replaced by ALTN.
    std::string atc_key = text::to_upper(text::trim(ini.get(FMC, ATC_KEY).value_or("ALTN")));
    if (atc_key != "ATC" && atc_key != "ALTN") {
        log_invalid(lines, "FMC ATC_KEY", atc_key, "ALTN");
        atc_key = "ALTN";
    }
    out.atc_altn = atc_key_value_to_altn(atc_key);

    const std::string cdu = text::to_upper(text::trim(ini.get(FMC, ACTIVE_CDU).value_or("L")));
    // An unknown letter leaves out.active_cdu as SettingsValues built it.
    if (cdu != "L" && cdu != "C" && cdu != "R")
        log_invalid(lines, "FMC ACTIVE_CDU", cdu, "L");
    else
        out.active_cdu = cdu[0];

    // The step is kept as long long so a huge value clamps instead of overflowing the cast. 99
    // becomes the top step and -3 becomes 0, with no log line for out-of-range numbers.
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
        // A missing or unusable position becomes nullopt and is not logged.
        const auto value = ini.get(GUI, key);
        return value ? parse_int(*value) : std::nullopt;
    };
    out.window = {position(FULL_X), position(FULL_Y), position(MINI_X), position(MINI_Y)};
    // When the key is missing or invalid, mini_on_top keeps its default.
    if (const auto value = ini.get(GUI, MINI_ON_TOP)) {
        if (const auto on = parse_switch(*value))
            out.mini_on_top = *on;
        else
            log_invalid(lines, "GUI MINI_ON_TOP", text::trim(*value), "1");
    }
}

}  // namespace

// Reads the file once and fills a local SettingsValues. It is then published in one assignment
// under the lock, so readers never see a half-loaded set.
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
    // Called after the lock block ends, because notify calls values(), which takes values_lock_
    // itself.
    notify(SettingsChange::loaded);
    return lines;
}

void load_settings(SessionState& session) {
    // The lines reach the status log only after the load has finished, in the order they were
    // found.
    for (const std::string& line : session.settings.load()) session.status.log(line);
}
}  // namespace torvane
